/*
 * Resolves picture references by cutting the base address into scheme, origin and path and joining
 * the reference at the right cut. The overload taking settings only picks the base.
 */
#include "course/PictureAddress.h"

#include <algorithm>
#include <cctype>

#include "platform/services/Settings.h"

namespace horror {

namespace {

// The length of "scheme:" at the start of an address, or 0.
std::size_t schemeLength(const std::string& s) {
  if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return 0;
  for (std::size_t i = 1; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == ':') return i + 1;
    // A character not allowed in a scheme before the first colon means there is none: "img/a:b"
    // yields 0.
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return 0;
  }
  return 0;
}

}  // namespace

std::string PictureAddress::writeBase(const Settings& settings) {
  std::string base = settings.get("image_base_url");
  return base.empty() ? "/" : base;
}

std::string PictureAddress::resolve(const Settings& settings, const std::string& address) {
  std::string base = settings.get("database_url");
  if (base.empty()) base = settings.get("operator_base_url");
  return resolve(base, address);
}

std::string PictureAddress::resolve(const std::string& base, const std::string& reference) {
  if (reference.empty() || reference == "null" || schemeLength(reference) > 0) return reference;
  const std::size_t scheme = schemeLength(base);
  if (scheme == 0) return reference;
  if (reference.rfind("//", 0) == 0) return base.substr(0, scheme) + reference;
  // scheme://authority, then the path up to its query or fragment.
  std::size_t pathAt = scheme;
  if (base.compare(scheme, 2, "//") == 0) pathAt = std::min(base.find_first_of("/?#", scheme + 2), base.size());
  const std::string origin = base.substr(0, pathAt);
  const std::string path = base.substr(pathAt, base.find_first_of("?#", pathAt) - pathAt);
  if (reference[0] == '/') return origin + reference;
  if (reference[0] == '#') return base.substr(0, base.find('#')) + reference;
  if (reference[0] == '?') return base.substr(0, base.find_first_of("?#", pathAt)) + reference;
  // A relative path replaces the base path's last segment.
  if (path.empty()) return origin + "/" + reference;
  // With path "/a/b" and reference "c.png" the kept part is "/a/", giving "/a/c.png" after the
  // origin. Without a slash, npos + 1 wraps to 0 and nothing is kept.
  return origin + path.substr(0, path.rfind('/') + 1) + reference;
}

}  // namespace horror
