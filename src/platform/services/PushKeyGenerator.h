// Push keys: 20 characters that sort by creation time.
//
// The first 8 characters encode the creation time in milliseconds since the Unix
// epoch, the other 12 are random (72 bits), all in a 64-character alphabet ordered
// by ASCII ("-", digits, upper case, "_", lower case), so that keys compare in
// creation order as plain byte strings. Two keys made in the same millisecond
// reuse the random part, incremented by one, so they still sort in creation order.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>

namespace horror {

class PushKeyGenerator {
 public:
  PushKeyGenerator();

  // Thread-safe. Uses the system clock.
  std::string next();
  // Thread-safe. `millis`: milliseconds since the Unix epoch.
  std::string next(std::uint64_t millis);

  static constexpr std::size_t kLength = 20;
  static const char* alphabet();

 private:
  std::mutex mutex_;
  std::uint64_t lastMillis_ = 0;
  bool haveLast_ = false;
  std::array<std::uint8_t, 12> lastRandom_{};
};

}  // namespace horror
