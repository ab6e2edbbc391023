/*
 * Checks a team report field by field against fixed ranges and the course's maximum score, and
 * checks or makes the ids and secrets that go with it. check() first makes sure the required
 * fields are there, then walks the fields it was given, handing missions to checkMissions(). The
 * first failure ends the check, and its text is the answer. The helpers test a value's JSON type
 * before reading it, because nlohmann throws on a mismatched get.
 */
#include "platform/services/TeamReport.h"

#include <cctype>
#include <cmath>
#include <initializer_list>

#include <openssl/rand.h>

namespace horror {

namespace {
using nlohmann::json;

constexpr std::string_view kPushAlphabet = "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
constexpr double kMaxMs = 1e14;  // epoch milliseconds well past any real date

// A whole number written as a float counts as an integer: 3.0 passes, 3.5 does not. An infinite
// value equals its own floor, so it is the range test that turns it away.
bool isInteger(const json& v, double lo, double hi) {
  if (!v.is_number_integer() && !(v.is_number_float() && std::floor(v.get<double>()) == v.get<double>())) return false;
  const double d = v.get<double>();
  return d >= lo && d <= hi;
}
bool isNumber(const json& v, double lo, double hi) {
  if (!v.is_number()) return false;
  const double d = v.get<double>();
  return std::isfinite(d) && d >= lo && d <= hi;
}
// Text of valid UTF-8 (nlohmann checks that when it parses) without control characters.
bool isText(const json& v, std::size_t maxBytes) {
  if (!v.is_string()) return false;
  const auto& s = v.get_ref<const std::string&>();
  if (s.size() > maxBytes) return false;
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}
// Five digits and four commas make nine characters: even positions hold a digit 0-5, odd ones a
// comma. Only the form is checked, so a repeated number passes.
bool isOrder(const json& v) {
  if (!v.is_string()) return false;
  const auto& s = v.get_ref<const std::string&>();
  if (s.size() != 9) return false;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (i % 2 ? s[i] != ',' : (s[i] < '0' || s[i] > '5')) return false;
  return true;
}

// An empty object passes, as a run may have no results yet. Each mission may reach maxScore by
// itself; the sum over the missions is not compared with it.
std::optional<std::string> checkMissions(const json& m, std::int64_t maxScore) {
  if (!m.is_object() || m.size() > 5) return "missions must be an object of m1 to m5";
  for (auto& [k, r] : m.items()) {
    if (k.size() != 2 || k[0] != 'm' || k[1] < '1' || k[1] > '5') return "missions holds an unknown key";
    // Exactly four entries here, plus the four lookups below, rule out extra fields without a
    // search for unknown names.
    if (!r.is_object() || r.size() != 4) return "a mission result is {points, hearts, seconds, done}";
    const auto points = r.find("points"), hearts = r.find("hearts"), seconds = r.find("seconds"), done = r.find("done");
    if (points == r.end() || !isInteger(*points, -1e6, static_cast<double>(maxScore)))
      return "a mission's points are an integer within the course's points";
    if (hearts == r.end() || !isInteger(*hearts, 0, 1000)) return "a mission's hearts are an integer 0-1000";
    if (seconds == r.end() || !isNumber(*seconds, 0, 1e8)) return "a mission's seconds are a number >= 0";
    if (done == r.end() || !done->is_boolean()) return "a mission's done is true or false";
  }
  return std::nullopt;
}
}  // namespace

std::optional<std::string> TeamReport::check(const json& node, std::int64_t maxScore) {
  if (!node.is_object()) return "a team report is an object";
  // The loop further down sees only fields that are present, so a missing one has to be caught
  // here.
  for (const char* required : {"name", "stage", "order", "score", "lives", "scene", "start"})
    if (!node.contains(required)) return std::string("a team report needs \"") + required + "\"";
  for (auto& [k, v] : node.items()) {
    if (k == "name") {
      if (!isText(v, kNameBytes)) return "name is text of at most 60 bytes";
    } else if (k == "stage") {
      if (!isInteger(v, 0, 5)) return "stage is an integer 0-5";
    } else if (k == "order") {
      if (!isOrder(v)) return "order is five mission numbers, as \"1,3,2,4,5\"";
    } else if (k == "score") {
      if (!isInteger(v, -1e6, static_cast<double>(maxScore)))
        return "score is an integer no higher than the course's points (" + std::to_string(maxScore) + ")";
    } else if (k == "lives") {
      if (!isInteger(v, 0, 3)) return "lives is an integer 0-3";
    } else if (k == "scene") {
      if (!isText(v, kSceneBytes)) return "scene is text of at most 64 bytes";
    } else if (k == "start" || k == "finish" || k == "updated") {
      if (!isInteger(v, 0, kMaxMs)) return k + " is a time in epoch milliseconds";
    } else if (k == "fix") {
      // The order inside this condition matters: contains() must come before each v["..."], since
      // reading an absent key of a const json object is undefined. Size 4 with all four names
      // present leaves no room for a fifth field.
      if (!v.is_object() || v.size() != 4 || !v.contains("lat") || !isNumber(v["lat"], -90, 90) || !v.contains("lon") ||
          !isNumber(v["lon"], -180, 180) || !v.contains("accuracy") || !isNumber(v["accuracy"], 0, 1e7) ||
          !v.contains("time") || !isInteger(v["time"], 0, kMaxMs))
        return "fix is {lat, lon, accuracy, time}";
    } else if (k == "missions") {
      if (auto e = checkMissions(v, maxScore)) return e;
    } else {
      // Unknown fields are refused, not skipped, so a new report field needs a branch above. The
      // name comes from the sender, hence the cut to 40 bytes in the message.
      return "a team report has no field \"" + k.substr(0, 40) + "\"";
    }
  }
  return std::nullopt;
}

bool TeamReport::isTeamId(std::string_view id) {
  if (id.size() != 20) return false;
  for (char c : id)
    if (kPushAlphabet.find(c) == std::string_view::npos) return false;
  return true;
}

bool TeamReport::isSecret(std::string_view s) {
  if (s.size() < 32 || s.size() > 128) return false;
  // The loop variable is unsigned because isalnum is undefined for negative char values, which
  // bytes above 0x7f could become.
  for (unsigned char c : s)
    if (!std::isalnum(c) && c != '-' && c != '_') return false;
  return true;
}

// The 64 hex digits lie within the 32 to 128 characters isSecret() accepts. An empty result means
// failure and does not pass isSecret(), so callers must test for it.
std::string TeamReport::makeSecret() {
  unsigned char bytes[32];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    // High half first: the byte 0xa7 becomes "a7".
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

}  // namespace horror
