#include "platform/services/Random.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace horror {
namespace {

// Random writes its mappings out so that every standard library draws alike; natively
// they must be exactly what libstdc++'s distributions draw, so that the seeded runs
// recorded in the play scripts go on drawing the same.
TEST(Random, DrawsWhatLibstdcxxDistributionsDraw) {
  struct Case {
    int min, max;
  };
  const Case ints[] = {{0, 1}, {0, 2}, {0, 5}, {1, 6}, {-10, 10}, {0, 1000}, {-5, 0},
                       {std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}, {0, 1 << 30}};
  for (std::uint64_t seed : {1ull, 2ull, 42ull, 0xdeadbeefull}) {
    for (const auto& c : ints) {
      Random r(seed);
      std::mt19937_64 e(seed);
      std::uniform_int_distribution<int> d(c.min, c.max - 1);
      for (int i = 0; i < 200; ++i) ASSERT_EQ(r.range(c.min, c.max), d(e)) << seed << " [" << c.min << "," << c.max << ")";
    }
    const std::pair<float, float> floats[] = {{0.0f, 1.0f}, {-1.0f, 1.0f}, {0.5f, 3.0f}, {-100.0f, 1e6f}};
    for (const auto& [lo, hi] : floats) {
      Random r(seed);
      std::mt19937_64 e(seed);
      std::uniform_real_distribution<float> d(lo, std::nextafter(hi, hi + 1.0f));
      for (int i = 0; i < 200; ++i) {
        float expected = d(e);
        if (expected > hi) expected = hi;
        ASSERT_EQ(r.range(lo, hi), expected) << seed << " [" << lo << "," << hi << "]";
      }
    }
  }
}

TEST(Random, EmptyRangesGiveTheirMinimum) {
  Random r(3);
  EXPECT_EQ(r.range(5, 5), 5);
  EXPECT_EQ(r.range(5, 2), 5);
  EXPECT_EQ(r.range(2.0f, 2.0f), 2.0f);
}

}  // namespace
}  // namespace horror
