/*
 * Picks the offered coding that an Accept-Encoding header weights highest. The header is scanned
 * again for every offered coding, so no parsed form is kept between lookups.
 */
#include "platform/backends/server/AcceptEncoding.h"

#include <cctype>
#include <cstdlib>
#include <optional>

#include "platform/services/TrimSpace.h"

namespace horror {

namespace {

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The weight the header gives `coding`: its own entry's, else "*"'s, else none.
std::optional<double> weight(std::string_view header, std::string_view coding) {
  std::optional<double> own, any;
  while (!header.empty()) {
    const std::size_t comma = header.find(',');
    std::string_view item = header.substr(0, comma);
    // Without a comma the item is all that remains, and the emptied header ends the loop.
    header = comma == std::string_view::npos ? std::string_view{} : header.substr(comma + 1);
    const std::size_t semi = item.find(';');
    const std::string_view name = trimSpace(item.substr(0, semi));
    double q = 1;
    if (semi != std::string_view::npos) {
      std::string_view param = trimSpace(item.substr(semi + 1));
      if (param.size() >= 2 && (param[0] == 'q' || param[0] == 'Q') && param[1] == '=') {
        // strtod needs a terminated string, which a view into the header doesn't give.
        const std::string value(trimSpace(param.substr(2)));
        char* end = nullptr;
        q = std::strtod(value.c_str(), &end);
        if (end == value.c_str()) q = 0;  // an unreadable weight accepts nothing
      }
    }
    if (sameName(name, coding)) own = q;
    else if (name == "*") any = q;
  }
  // An own entry wins even at zero: "gzip;q=0, *;q=0.5" gives gzip 0 but br 0.5.
  return own ? own : any;
}

}  // namespace

std::string chooseEncoding(std::string_view acceptEncoding, const std::vector<std::string>& offered) {
  std::string best;
  // Starting at 0 with a strict comparison rules out zero weights and leaves ties to the coding
  // offered first; the result stays empty when nothing is acceptable.
  double bestQ = 0;
  for (const std::string& coding : offered)
    if (auto q = weight(acceptEncoding, coding); q && *q > bestQ) best = coding, bestQ = *q;
  return best;
}

}  // namespace horror
