/*
 * Builds the endpoint's addresses as plain strings. For the display, the ID first loses its
 * suffix, is then tested as a folder name, and only then is encoded and joined to the base. The
 * base must already end in a slash, which base() ensures.
 */
#include "operator/OperatorAddress.h"

#include "platform/services/Settings.h"

namespace horror {

std::string OperatorAddress::base(const Settings& settings) {
  std::string b = settings.get("operator_base_url");
  if (b.empty() || b.back() != '/') b += '/';
  return b;
}

std::string OperatorAddress::withoutAdmin(std::string_view id) {
  const std::string_view suffix = kAdminSuffix;
  std::string out;
  std::size_t from = 0;
  // Joined remains are not searched again: "_ad_adminmin" becomes "_admin".
  for (std::size_t at; (at = id.find(suffix, from)) != std::string_view::npos; from = at + suffix.size())
    out.append(id.substr(from, at - from));
  out.append(id.substr(from));
  return out;
}

std::string OperatorAddress::encodeSegment(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned, so that bytes from 0x80 up give valid indexes into kHex: 0xED becomes "%ED".
  for (unsigned char c : text) {
    const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

std::optional<std::string> OperatorAddress::display(const std::string& base, std::string_view operatorId) {
  const std::string folder = withoutAdmin(operatorId);
  // Tested after the removal, because "._admin" turns into "." only then.
  if (folder == "." || folder == ".." || folder.find_first_of("/\\") != std::string::npos) return std::nullopt;
  return base + encodeSegment(folder) + "/" + kScript;
}

std::string OperatorAddress::check(const std::string& base) { return base + kPlayersFolder + "/" + kScript; }

}  // namespace horror
