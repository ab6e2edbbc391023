/*
 * Checks the code generator against published vectors, then its base32 reader and writer, the
 * tolerance of matchStep and the step numbering. Time is always passed in, so no result depends on
 * the system clock. A time maps to a 30-second step, and the step and the key determine the code.
 */
#include "platform/backends/otp/Totp.h"

#include <gtest/gtest.h>

namespace horror {
namespace {

const std::string kRfcSecret = "12345678901234567890";  // RFC 6238 appendix B, SHA1

std::vector<std::uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(Totp, Rfc6238Sha1Vectors) {
  struct Case {
    std::int64_t time;
    const char* code;
  } cases[] = {
      {59, "94287082"},         {1111111109, "07081804"}, {1111111111, "14050471"},
      {1234567890, "89005924"}, {2000000000, "69279037"}, {20000000000, "65353130"},
  };
  const Totp raw(bytes(kRfcSecret), TotpOptions{.digits = 8});
  // The same key as base32, written the loose way people copy it.
  const auto b32 = Totp::fromBase32("gezd gnbv gy3t qojq gezd gnbv gy3t qojq", TotpOptions{.digits = 8});
  ASSERT_TRUE(b32);
  for (const auto& c : cases) {
    EXPECT_EQ(raw.codeAt(c.time), c.code) << c.time;
    EXPECT_EQ(b32->codeAt(c.time), c.code) << c.time;
  }
  // Six digits are the last six of the same truncation.
  EXPECT_EQ(Totp(bytes(kRfcSecret)).codeAt(59), "287082");
}

TEST(Totp, Base32RejectsWhatIsNotBase32) {
  // Covers blank input, digits outside the alphabet (only 2 to 7 belong to it), padding in the
  // middle and punctuation.
  for (const char* bad : {"", "   ", "GEZD1", "GEZD8", "GEZ=DG", "GEZ!"}) EXPECT_FALSE(Totp::decodeBase32(bad)) << bad;
  EXPECT_EQ(Totp::decodeBase32("MZXW6==="), bytes("foo"));
}

TEST(Totp, Base32EncodingReadsBack) {
  EXPECT_EQ(Totp::encodeBase32(bytes("foobar")), "MZXW6YTBOI");  // RFC 4648's vector, unpadded
  // One to five bytes reach every possible remainder of a five-byte base32 group; 20 is the length
  // of a SHA-1 digest.
  for (std::size_t n : {1u, 2u, 3u, 4u, 5u, 20u}) {
    std::vector<std::uint8_t> key(n);
    for (std::size_t i = 0; i < n; ++i) key[i] = static_cast<std::uint8_t>(37 * i + 201);
    EXPECT_EQ(Totp::decodeBase32(Totp::encodeBase32(key)), key) << n;
  }
}

TEST(Totp, AcceptsOneStepEitherSideOnly) {
  const Totp totp(bytes(kRfcSecret));
  const std::int64_t now = 1'700'000'015;
  const std::int64_t step = totp.stepAt(now);
  for (int d = -3; d <= 3; ++d) {
    auto match = totp.matchStep(totp.codeForStep(step + d), now);
    if (d >= -1 && d <= 1) {
      ASSERT_TRUE(match) << d;
      // The result is the step the code belongs to, not just a yes, so a caller can tell which
      // code was used.
      EXPECT_EQ(*match, step + d);
    } else {
      EXPECT_FALSE(match) << d;
    }
  }
  EXPECT_FALSE(totp.matchStep(totp.codeAt(now) + "0", now));
  EXPECT_FALSE(totp.matchStep("", now));
}

TEST(Totp, StepsBeforeTheEpochDoNotShareStepZero) {
  const Totp totp(bytes(kRfcSecret));
  EXPECT_EQ(totp.stepAt(0), 0);
  EXPECT_EQ(totp.stepAt(29), 0);
  // Steps round down: plain integer division would turn -1 / 30 into 0 and make the 30 seconds
  // before the epoch share step 0.
  EXPECT_EQ(totp.stepAt(-1), -1);
  EXPECT_EQ(totp.stepAt(-30), -1);
  EXPECT_EQ(totp.stepAt(-31), -2);
}

}  // namespace
}  // namespace horror
