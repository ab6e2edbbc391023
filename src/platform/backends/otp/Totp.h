// Time-based one-time passwords (RFC 6238 over RFC 4226's HOTP), HMAC-SHA1.
// Times are Unix seconds; a step is `stepSeconds` long, counted from `epoch`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace horror {

struct TotpOptions {
  int digits = 6;                // 6 for the game; 8 for the RFC test vectors (1..9)
  std::int64_t stepSeconds = 30;
  std::int64_t epoch = 0;        // Unix seconds at which step 0 begins
  int tolerance = 1;             // steps accepted before and after the current one
};

class Totp {
 public:
  explicit Totp(std::vector<std::uint8_t> key, TotpOptions options = {});
  // The secret as `oathtool --totp -b` takes it: RFC 4648 base32, case, spaces,
  // dashes and '=' padding ignored. nullopt when it is not valid base32 or empty.
  static std::optional<Totp> fromBase32(std::string_view secret, TotpOptions options = {});
  static std::optional<std::vector<std::uint8_t>> decodeBase32(std::string_view text);
  // RFC 4648 base32 without padding, upper case (what decodeBase32 and oathtool read).
  static std::string encodeBase32(const std::vector<std::uint8_t>& bytes);

  std::int64_t stepAt(std::int64_t unixSeconds) const;
  std::string codeForStep(std::int64_t step) const;  // zero-padded to `digits`
  std::string codeAt(std::int64_t unixSeconds) const { return codeForStep(stepAt(unixSeconds)); }

  // The step within `tolerance` of the one at `unixSeconds` whose code equals
  // `code` (compared in constant time), nullopt when none does.
  std::optional<std::int64_t> matchStep(std::string_view code, std::int64_t unixSeconds) const;

  const TotpOptions& options() const { return options_; }

 private:
  std::vector<std::uint8_t> key_;
  TotpOptions options_;
};

}  // namespace horror
