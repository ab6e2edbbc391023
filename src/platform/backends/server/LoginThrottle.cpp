/*
 * Slows repeated wrong tokens using in-memory failure records, shared by the three methods under
 * one mutex. The caller asks wait() before checking a token, then reports the outcome through
 * failed() or succeeded(); wait() itself counts nothing.
 */
#include "platform/backends/server/LoginThrottle.h"

#include <algorithm>
#include <cmath>

namespace horror {

namespace {
int secondsUntil(LoginThrottle::Clock::time_point t, LoginThrottle::Clock::time_point now) {
  return static_cast<int>(std::ceil(std::chrono::duration<double>(t - now).count()));
}
}  // namespace

int LoginThrottle::wait(const std::string& address, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  while (!recent_.empty() && now - recent_.front() > kWindow) recent_.pop_front();
  if (auto it = addresses_.find(address); it != addresses_.end() && now < it->second.next)
    return std::max(1, secondsUntil(it->second.next, now));
  if (recent_.size() >= kTotalFailures && now < totalNext_) return std::max(1, secondsUntil(totalNext_, now));
  return 0;
}

void LoginThrottle::failed(const std::string& address, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  // Entries are swept only once the table is large, and one still serving a wait is kept.
  if (addresses_.size() > 4096) {
    for (auto it = addresses_.begin(); it != addresses_.end();)
      it = now - it->second.last > kWindow && now >= it->second.next ? addresses_.erase(it) : std::next(it);
  }
  Address& a = addresses_[address];
  ++a.failures;
  a.last = now;
  if (a.failures >= kFreeFailures) {
    // The wait doubles: failure 5 gives 2^0 = 1 second, failure 8 gives 8, and failure 15 gives
    // 1024, cut to 900. Capping the exponent at 20 keeps the power small however many failures
    // follow.
    const double seconds = std::min(std::ldexp(1.0, std::min(a.failures - kFreeFailures, 20)),
                                    static_cast<double>(kMaxWait.count()));
    a.next = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  }
  recent_.push_back(now);
  if (recent_.size() >= kTotalFailures) totalNext_ = now + kTotalSpacing;
}

void LoginThrottle::succeeded(const std::string& address) {
  std::lock_guard lock(mutex_);
  addresses_.erase(address);
}

}  // namespace horror
