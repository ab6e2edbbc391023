// Picture addresses in course records. The setting "image_base_url", when an operator
// gives one, is written in front of the sample pictures' paths. Without it they are
// written from the server's root ("/velto/image/…"), and a phone resolves such an
// address against the address it reached the course at, so that every venue server
// hands out addresses of its own, whatever host and port its phones know it by.
// Absolute addresses (and "null", no picture) are fetched as they are.
#pragma once

#include <string>

namespace horror {

class Settings;

class PictureAddress {
 public:
  // What "${image_base_url}" stands for in a course written now: the setting, or "/".
  static std::string writeBase(const Settings& settings);
  // The address a phone fetches: a relative one resolved against the course's own
  // address ("database_url"; with the embedded database, "operator_base_url", the
  // server the pictures lie on).
  static std::string resolve(const Settings& settings, const std::string& address);
  // A reference resolved against an absolute base address as a browser resolves a
  // link (RFC 3986, without removing "." and ".." segments). A reference with a
  // scheme, an empty one, "null", or a base without a scheme is returned as it is.
  static std::string resolve(const std::string& base, const std::string& reference);
};

}  // namespace horror
