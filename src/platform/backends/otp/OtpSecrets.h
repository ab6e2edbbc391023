// The per-venue one-time-code secrets of the operator endpoint: venue folder name
// -> HMAC key. Read from a file or an environment variable; the values are never
// logged, printed or compared in any way that reveals them.
//
// Text format (file, or the environment variable with ';' or newlines between
// entries): one `venue = BASE32SECRET` per entry, '#' starts a comment line.
// The secret is the base32 text `oathtool --totp -b` takes.
//
// No secret is built in: a server given none makes its own (see `horror serve`).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace horror {

class Log;

class OtpSecrets {
 public:
  static constexpr const char* kEnvironmentVariable = "HORROR_OTP_SECRETS";
  // The players' endpoint lies in this venue's folder.
  static constexpr const char* kPlayersVenue = "tarem";

  // nullopt with a reason naming the line (never its secret) on bad input.
  static std::optional<OtpSecrets> parse(std::string_view text, std::string* error = nullptr);
  static std::optional<OtpSecrets> loadFile(const std::string& path, std::string* error = nullptr);
  // `file` when not empty, else the environment variable when set, else nullopt
  // with `error` saying neither was given. Logs which source was used, never a secret.
  static std::optional<OtpSecrets> load(const std::string& file, Log& log, std::string* error = nullptr);

  // Venue folder names: 1 to 64 of A-Z a-z 0-9 '_' '-'.
  static bool isValidVenue(std::string_view venue);

  // Returns false (and keeps nothing) for an invalid venue name or an empty key.
  bool set(const std::string& venue, std::vector<std::uint8_t> key);
  const std::vector<std::uint8_t>* find(std::string_view venue) const;
  std::vector<std::string> venues() const;
  bool empty() const { return keys_.empty(); }

 private:
  std::map<std::string, std::vector<std::uint8_t>, std::less<>> keys_;
};

}  // namespace horror
