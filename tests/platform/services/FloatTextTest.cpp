#include "platform/services/FloatText.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <random>

namespace horror {
namespace {

std::string byToChars(float v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// The printf way must write what std::to_chars writes, since the web build uses it in
// its place: the texts reach players (typed answers, coordinates) and file names.
TEST(FloatText, PrintfWayWritesWhatToCharsWrites) {
  const float cases[] = {0.0f, -0.0f, 1.0f, 3.0f, 12.5f, 0.1f, -0.1f, 37.5665f, 126.978f, 1e20f, 1e21f,
                         123456789.0f, 1234567.0f, 1.5e-7f, 0.0001f, 0.001f, 100.0f, 1e7f, 1e8f, 16777216.0f,
                         std::numeric_limits<float>::max(), std::numeric_limits<float>::min(),
                         std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
  for (float v : cases) EXPECT_EQ(shortestFloatTextByPrintf(v), byToChars(v)) << "bits " << std::bit_cast<std::uint32_t>(v);
  // Every exponent and many mantissas: random bit patterns of finite floats.
  std::mt19937 rng(7);
  for (int i = 0; i < 20000; ++i) {
    float v = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
    if (!std::isfinite(v)) continue;
    ASSERT_EQ(shortestFloatTextByPrintf(v), byToChars(v)) << "bits " << std::bit_cast<std::uint32_t>(v);
  }
}

TEST(FloatText, ReadsBackAsTheSameValue) {
  for (float v : {0.3f, 2.0f / 3.0f, 37.12345f, -126.5f}) EXPECT_EQ(std::stof(shortestFloatText(v)), v);
}

// The strtod way must read what std::from_chars (general) reads: the same value and
// the same end, or nothing where from_chars reads nothing.
TEST(FloatText, StrtodWayReadsWhatFromCharsReads) {
  const char* cases[] = {"0", "-0", "12.5", "-3", ".5", "5.", "1e5", "1E-3", "1e", "1e+", "2.5x", "inf", "-infinity",
                         "nan", "1e400", "-1e400", "1e-400", "1e-310", "0x1p3", "-0x10", "+1", "-+1", " 1", "", "-",
                         "e5", ".", "37.566535", "126.9779692", "00012", "1.7976931348623157e308"};
  for (const char* text : cases) {
    const char* end = text + std::char_traits<char>::length(text);
    double byFromChars = 42, byStrtod = 42;
    auto [p, ec] = std::from_chars(text, end, byFromChars, std::chars_format::general);
    const char* expected = ec == std::errc() ? p : nullptr;
    if (!expected) byFromChars = 42;  // unchanged on failure
    const char* got = readDoubleTextByStrtod(text, end, byStrtod);
    EXPECT_EQ(got ? got - text : -1, expected ? expected - text : -1) << '"' << text << '"';
    if (expected && got && !std::isnan(byFromChars)) {
      EXPECT_EQ(byStrtod, byFromChars) << '"' << text << '"';
      EXPECT_EQ(std::signbit(byStrtod), std::signbit(byFromChars)) << '"' << text << '"';
    }
  }
}

}  // namespace
}  // namespace horror
