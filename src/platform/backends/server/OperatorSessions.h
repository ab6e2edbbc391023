// The operator page's login sessions. A session id is a random 256-bit value handed
// to the browser in its cookie; only its SHA-256 is kept, in memory and (given a
// file) on disk with its expiry and the operator's name, so that a restarted server
// still knows its sessions while the file never holds one usable as a cookie.
//
// File: one "HASH EXPIRY NAME" line per session (hex, seconds since 1970, the rest of
// the line), written whole (temporary file, rename) and readable by the owner only.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace horror {

class OperatorSessions {
 public:
  static constexpr std::size_t kNameBytes = 40;

  explicit OperatorSessions(std::string file = {});

  // A new session for `name` (cleaned: control characters dropped, cut to kNameBytes);
  // the id for the cookie, empty when no random bytes could be had.
  std::string open(const std::string& name, std::chrono::seconds length);
  // The operator's name of a live session; nullopt for an unknown or expired id.
  std::optional<std::string> find(const std::string& id);
  void close(const std::string& id);

  static std::string cleanName(const std::string& typed);

 private:
  struct Entry {
    std::int64_t expires = 0;  // seconds since 1970
    std::string name;
  };
  void save();  // under mutex_
  static std::string digest(const std::string& id);
  static std::int64_t nowSeconds();

  std::string file_;
  std::mutex mutex_;
  std::map<std::string, Entry> byHash_;
};

}  // namespace horror
