#include "platform/backends/server/LoginThrottle.h"

#include <gtest/gtest.h>

namespace horror {
namespace {

using Clock = LoginThrottle::Clock;

// Guessing from many addresses at once: each address has its handful, all together
// get one checked try every kTotalSpacing once kTotalFailures have failed.
TEST(LoginThrottle, SlowsGuessesPerAddressAndInTotal) {
  LoginThrottle throttle;
  Clock::time_point now{};
  int checked = 0;
  auto attempt = [&](const std::string& address) {
    if (throttle.wait(address, now) > 0) return false;
    ++checked;
    throttle.failed(address, now);
    return true;
  };
  // One address: kFreeFailures at once, then a wait that doubles.
  for (int i = 0; i < 50; ++i) attempt("10.0.0.1");
  EXPECT_EQ(checked, LoginThrottle::kFreeFailures);
  EXPECT_EQ(throttle.wait("10.0.0.1", now), 1);
  now += std::chrono::seconds(1);
  EXPECT_TRUE(attempt("10.0.0.1"));
  EXPECT_EQ(throttle.wait("10.0.0.1", now), 2);

  // 200 addresses, one minute of tries every 100 ms each.
  checked = 0;
  const auto start = now;
  for (int tick = 0; tick < 600; ++tick, now += std::chrono::milliseconds(100))
    for (int a = 0; a < 200; ++a) attempt("10.1." + std::to_string(a / 250) + "." + std::to_string(a % 250));
  // Up to the total's threshold at once, then one every kTotalSpacing.
  const auto minute = std::chrono::duration_cast<std::chrono::seconds>(now - start);
  EXPECT_LE(checked, static_cast<int>(LoginThrottle::kTotalFailures) + minute / LoginThrottle::kTotalSpacing + 1);

  // A right token clears its own address; past the threshold every checked failure
  // holds back all addresses, a new one too, for kTotalSpacing.
  throttle.succeeded("10.0.0.1");
  now += LoginThrottle::kTotalSpacing;
  EXPECT_EQ(throttle.wait("10.0.0.1", now), 0);
  EXPECT_TRUE(attempt("10.2.0.1"));
  EXPECT_EQ(throttle.wait("10.2.0.2", now), static_cast<int>(LoginThrottle::kTotalSpacing.count()));
}

}  // namespace
}  // namespace horror
