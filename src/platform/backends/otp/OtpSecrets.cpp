/*
 * Reads venue secrets from text into a map of HMAC keys. load() picks the source, a file or the
 * environment variable, and both end in parse(), which accepts the whole text or nothing: the
 * first bad entry discards those already read. Failures come back as nullopt, with the reason in
 * `error` when the caller passed one.
 */
#include "platform/backends/otp/OtpSecrets.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/services/Log.h"
#include "platform/backends/otp/Totp.h"
#include "platform/services/TrimSpace.h"

namespace horror {

bool OtpSecrets::isValidVenue(std::string_view venue) {
  if (venue.empty() || venue.size() > 64) return false;
  for (char c : venue) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

bool OtpSecrets::set(const std::string& venue, std::vector<std::uint8_t> key) {
  if (!isValidVenue(venue) || key.empty()) return false;
  keys_[venue] = std::move(key);
  return true;
}

// The pointer refers into the map, so it must not outlive this object; null means the venue has no
// key.
const std::vector<std::uint8_t>* OtpSecrets::find(std::string_view venue) const {
  auto it = keys_.find(venue);
  return it == keys_.end() ? nullptr : &it->second;
}

std::vector<std::string> OtpSecrets::venues() const {
  std::vector<std::string> out;
  for (const auto& [venue, key] : keys_) out.push_back(venue);
  return out;
}

std::optional<OtpSecrets> OtpSecrets::parse(std::string_view text, std::string* error) {
  OtpSecrets out;
  int lineNo = 0;
  while (!text.empty()) {
    // Either separator ends an entry, so a ';' also ends a '#' comment.
    const std::size_t end = text.find_first_of(";\n");
    std::string_view line = trimSpace(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // Blank and comment entries are counted too, so in a file without ';' the number in an error
    // is the line number.
    ++lineNo;
    if (line.empty() || line.front() == '#') continue;
    auto fail = [&](const std::string& why) -> std::optional<OtpSecrets> {
      if (error) *error = "OTP secrets entry " + std::to_string(lineNo) + ": " + why;
      return std::nullopt;
    };
    // Only the first '=' splits the entry; any '=' padding at the end stays with the secret.
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return fail("expected `venue = secret`");
    const std::string venue(trimSpace(line.substr(0, eq)));
    if (!isValidVenue(venue)) return fail("invalid venue name");
    auto key = Totp::decodeBase32(trimSpace(line.substr(eq + 1)));
    if (!key) return fail("secret of venue " + venue + " is not base32");
    // A repeated venue is an error because set() would silently replace the earlier key.
    if (out.find(venue)) return fail("venue " + venue + " given twice");
    out.set(venue, std::move(*key));
  }
  // Text holding only blanks and comments is refused, so a successful parse has at least one
  // venue.
  if (out.empty()) {
    if (error) *error = "no OTP secrets given";
    return std::nullopt;
  }
  return out;
}

std::optional<OtpSecrets> OtpSecrets::loadFile(const std::string& path, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    if (error) *error = "cannot open OTP secrets file " + path;
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  return parse(text.str(), error);
}

std::optional<OtpSecrets> OtpSecrets::load(const std::string& file, Log& log, std::string* error) {
  // A named file is final: if it cannot be read or parsed, the environment variable is not tried
  // instead.
  if (!file.empty()) {
    auto s = loadFile(file, error);
    if (s) log.write("otp secrets: " + std::to_string(s->venues().size()) + " venue(s) from " + file);
    return s;
  }
  // A variable that is set but empty counts as not set.
  if (const char* env = std::getenv(kEnvironmentVariable); env && *env) {
    auto s = parse(env, error);
    if (s) log.write(std::string("otp secrets: ") + std::to_string(s->venues().size()) + " venue(s) from " +
                     kEnvironmentVariable);
    return s;
  }
  if (error) *error = std::string("no secrets file and no ") + kEnvironmentVariable;
  return std::nullopt;
}

}  // namespace horror
