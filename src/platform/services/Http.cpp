/*
 * Decides from an address's scheme and host whether a credential may go with it; the host matters
 * only for plain http, and other schemes are refused.
 */
#include "platform/services/Http.h"

#include <string>

namespace horror {

namespace {
bool startsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

bool loopbackHost(const std::string& url) {
  auto rest = url.substr(url.find("://") + 3);
  auto host = rest.substr(0, rest.find_first_of("/?#"));
  if (startsWith(host, "[::1]")) return true;
  host = host.substr(host.find('@') == std::string::npos ? 0 : host.find('@') + 1);
  host = host.substr(0, host.find(':'));
  // Digits and dots only, so 127.example.com does not pass as loopback.
  const bool ipv4 = !host.empty() && host.find_first_not_of("0123456789.") == std::string::npos;
  return host == "localhost" || (ipv4 && startsWith(host, "127."));
}
}  // namespace

bool credentialMayTravelTo(const std::string& url, bool overPlainHttp) {
  if (startsWith(url, "https://")) return true;
  if (!startsWith(url, "http://")) return false;
  return overPlainHttp || loopbackHost(url);
}

}  // namespace horror
