/*
 * Builds one string map from layers that overwrite each other: the constructor puts in the
 * defaults, then load() reads the file and after it the environment, so the last writer of a key
 * wins. Lookups work on that map alone, and values stay text until getInt() converts them.
 * describe() asks isSecret() which values to mask.
 */
#include "platform/services/Settings.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace horror {

namespace {
std::string trim(const std::string& s) {
  auto b = s.find_first_not_of(" \t\r\n");
  // Blank text has to leave here: substr() throws when its start is npos.
  if (b == std::string::npos) return {};
  auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}
// Only the keys listed here are looked up in the environment. The file and set() take any name, so
// a new key left out of this list works from the file while its HORROR_ variable is ignored.
constexpr const char* kKnownKeys[] = {"database_url", "database_auth", "operator_base_url", "image_base_url",
                                      "master_key",   "store_path",    "local_db_path",     "flush_interval_ms",
                                      "otp_secret",   "captures_dir",  "server_token",      "server_guard_reads",
                                      "camera",       "camera_fps",    "ar_targets_dir",    "ar_target_width_mm",
                                      "otp_secrets_file", "otp_display_clients", "operator_token", "auth_over_http",
                                      "offline_course", "qr_budget_ms", "camera_fov", "camera_calibration",
                                      "max_file_bytes", "max_teams_per_course", "team_data_bytes",
                                      "operator_quiet_after", "operator_lost_after", "operator_trail",
                                      "operator_message_minutes", "database_signin_url", "database_refresh_url",
                                      "database_api_key", "database_signin_reads"};
}  // namespace

Settings::Settings() {
  const std::string data = dataDirectory();
  values_["database_url"] = "";
  values_["database_auth"] = "";
  values_["operator_base_url"] = "http://127.0.0.1:8377/";
  // "master_key" has no default: the game makes one at its first start (apps/horror/Host.cpp).
  values_["store_path"] = data + "/store.sqlite";
  values_["local_db_path"] = data + "/course-db.json";
  values_["flush_interval_ms"] = "250";
  values_["captures_dir"] = data + "/captures";
}

Settings Settings::load(const std::string& file) {
  Settings s;
  if (!file.empty()) s.readFile(file);
  s.readEnvironment();
  return s;
}

std::string Settings::get(std::string_view key) const {
  auto it = values_.find(key);
  return it == values_.end() ? std::string() : it->second;
}

// stoi reads the leading number and ignores what follows, so "250ms" gives 250. Unset, empty,
// non-numeric and out-of-range text all end in the fallback.
int Settings::getInt(std::string_view key, int fallback) const {
  auto v = get(key);
  if (v.empty()) return fallback;
  try {
    return std::stoi(v);
  } catch (...) {
    return fallback;
  }
}

void Settings::set(std::string_view key, std::string value) { values_[std::string(key)] = std::move(value); }

bool Settings::has(std::string_view key) const { return values_.count(key) != 0; }

// Some keys are named in full because the word tests miss them, such as master_key. A new secret
// whose name holds none of those words must be added here, or describe() prints its value.
bool Settings::isSecret(std::string_view key) {
  return key == "database_auth" || key == "database_api_key" || key == "master_key" || key == "otp_secret" || key == "server_token" ||
         key.find("secret") != std::string_view::npos || key.find("token") != std::string_view::npos ||
         key.find("password") != std::string_view::npos;
}

std::string Settings::describe() const {
  std::ostringstream out;
  for (auto& [k, v] : values_) {
    out << k << " = ";
    if (isSecret(k))
      out << (v.empty() ? "(unset)" : "(set)");
    else
      out << v;
    out << '\n';
  }
  return out.str();
}

// A variable that is set but empty counts as unset. The last resort is relative to the working
// directory.
std::string Settings::dataDirectory() {
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/horror";
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/horror";
  return "./horror-data";
}

void Settings::readFile(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  // A file that can't be opened fails the first getline, which leaves the defaults as they are.
  while (std::getline(in, line)) {
    line = trim(line);
    if (line.empty() || line[0] == '#') continue;
    // The first '=' splits the line, so a value may contain more: "a = b=c" stores "b=c" under
    // "a".
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    values_[trim(line.substr(0, eq))] = trim(line.substr(eq + 1));
  }
}

void Settings::readEnvironment() {
  for (const char* key : kKnownKeys) {
    std::string env = "HORROR_";
    for (const char* p = key; *p; ++p) env += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    // A variable that exists but is empty still replaces the earlier value.
    if (const char* v = std::getenv(env.c_str())) values_[key] = v;
  }
}

}  // namespace horror
