// The processor time the calling thread has used, as a std::chrono clock. The QR
// scanner's budget counts this: what one core spends on a frame, whatever else the
// machine runs meanwhile (on an idle core it is the frame's wall time).
#pragma once

#include <chrono>
#include <ctime>

namespace horror {

struct ThreadCpuClock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<ThreadCpuClock>;
  static constexpr bool is_steady = true;
  static time_point now() noexcept {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return time_point(duration(static_cast<rep>(t.tv_sec) * 1'000'000'000 + t.tv_nsec));
  }
};

}  // namespace horror
