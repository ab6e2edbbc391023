// Deployment settings. Sources, later ones winning: built-in defaults (pointing at
// the embedded local services), the settings file, environment variables
// (HORROR_<KEY in upper case>, e.g. HORROR_DATABASE_URL), then explicit overrides
// (command-line options). Secret settings are never logged or shown: describe()
// prints them as "(set)" or "(unset)".
//
// Known keys (docs/settings.md lists them with their defaults):
//   database_url            course database address; empty = the embedded local database
//   database_auth           auth token for the course database (secret)
//   database_signin_url     the hosted database's identity service: its anonymous
//   database_refresh_url    sign-up and token refresh addresses, and the project's
//   database_api_key        key (secret); with these and no database_auth the phone
//                           signs in anonymously (AnonymousSignIn)
//   database_signin_reads   "true": reads carry the sign-in too
//   operator_base_url       operator web server base address, ending with "/"
//   image_base_url          base address of the sample course's pictures, ending with "/";
//                           unset: written from the server's root, resolved by each phone
//   master_key              the operator's master key (secret; documented development default)
//   store_path              local key-value store file
//   local_db_path           embedded course database file
//   flush_interval_ms       key-value store write-behind interval
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace horror {

class Settings {
 public:
  // Defaults only.
  Settings();
  // Defaults, then the file (if it exists; one `key = value` per line, `#` comments),
  // then the environment.
  static Settings load(const std::string& file = {});

  std::string get(std::string_view key) const;
  int getInt(std::string_view key, int fallback) const;
  void set(std::string_view key, std::string value);
  bool has(std::string_view key) const;

  static bool isSecret(std::string_view key);
  // One line per key, secrets masked.
  std::string describe() const;

  // The per-user data directory: $XDG_DATA_HOME/horror or ~/.local/share/horror.
  static std::string dataDirectory();

 private:
  void readFile(const std::string& path);
  void readEnvironment();
  std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace horror
