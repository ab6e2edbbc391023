// Slows down guessing of the operator's token at /operator/login.
//
// Per address: the first kFreeFailures wrong tokens are checked at once; after that
// each further try waits 2^(n - kFreeFailures) seconds after the n-th failure (at most
// kMaxWait), and a try before then is refused unchecked. In total: past
// kTotalFailures wrong tokens within kWindow, from any addresses, only one try every
// kTotalSpacing is checked. A right token clears its address's count. So one address
// gets a handful of guesses before it is slowed, and many addresses together a few a
// minute, while the operator at another address can still log in.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace horror {

class LoginThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kFreeFailures = 5;
  static constexpr std::chrono::seconds kMaxWait{900};
  static constexpr std::size_t kTotalFailures = 30;
  static constexpr std::chrono::minutes kWindow{10};
  static constexpr std::chrono::seconds kTotalSpacing{10};

  // 0: the try may be checked now; else the seconds to wait (the try is not checked).
  int wait(const std::string& address, Clock::time_point now);
  void failed(const std::string& address, Clock::time_point now);
  void succeeded(const std::string& address);

 private:
  struct Address {
    int failures = 0;
    Clock::time_point next{}, last{};
  };
  std::mutex mutex_;
  std::unordered_map<std::string, Address> addresses_;
  std::deque<Clock::time_point> recent_;  // failures within kWindow, from anywhere
  Clock::time_point totalNext_{};
};

}  // namespace horror
