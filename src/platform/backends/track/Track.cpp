/*
 * Reads a walked track and answers where the walker was at a given time. load() picks a parser by
 * the text's contents; both parsers collect points with raw times and pass them to finish(), which
 * makes the times start at zero and never decrease, the order that the binary search in at()
 * depends on. They differ in strictness: a GPX point without a valid position rejects the whole
 * file, while an unusable NMEA line is skipped.
 */
#include "platform/backends/track/Track.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

namespace horror {

namespace {

// The whole string must be consumed, so "12.5x" is refused, as are "nan" and "inf", which strtod()
// would accept.
std::optional<double> toNumber(const std::string& s) {
  if (s.empty()) return std::nullopt;
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// The value of attribute `name` inside one tag's text.
std::optional<std::string> attribute(const std::string& tag, const std::string& name) {
  for (std::size_t at = tag.find(name); at != std::string::npos; at = tag.find(name, at + 1)) {
    // A match in the middle of a longer name, such as "lat" in "xlat", is passed over; the '='
    // test below does the same for "latitude".
    if (at > 0 && !std::isspace(static_cast<unsigned char>(tag[at - 1]))) continue;
    std::size_t p = at + name.size();
    while (p < tag.size() && std::isspace(static_cast<unsigned char>(tag[p]))) ++p;
    if (p >= tag.size() || tag[p] != '=') continue;
    ++p;
    while (p < tag.size() && std::isspace(static_cast<unsigned char>(tag[p]))) ++p;
    if (p >= tag.size() || (tag[p] != '"' && tag[p] != '\'')) continue;
    const char q = tag[p];
    std::size_t close = tag.find(q, p + 1);
    if (close == std::string::npos) return std::nullopt;
    return tag.substr(p + 1, close - p - 1);
  }
  return std::nullopt;
}

// ISO 8601 UTC ("2024-05-01T09:30:15Z" or with fractional seconds), as seconds since 1970.
std::optional<double> isoTime(const std::string& s) {
  int y, mo, d, h, mi;
  double sec;
  if (std::sscanf(s.c_str(), "%d-%d-%dT%d:%d:%lf", &y, &mo, &d, &h, &mi, &sec) != 6) return std::nullopt;
  std::tm tm{};
  // std::tm counts years from 1900 and months from zero: May 2024 becomes 124 and 4.
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  // timegm() takes the fields as UTC whatever the machine's time zone. The seconds are added
  // separately because std::tm has no room for a fraction.
  return static_cast<double>(timegm(&tm)) + sec;
}

// Raw times 100, 105, 103, 110 come out as 0, 5, 5, 10.
std::variant<Track, std::string> finish(std::vector<TrackPoint> pts, bool timed, const char* what) {
  if (pts.empty()) return std::string("no ") + what + " positions in the file";
  Track t;
  const double t0 = pts.front().time;
  double last = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    TrackPoint p = pts[i];
    // Without times, one point a second; times that go backwards are held.
    p.time = timed ? std::max(last, p.time - t0) : static_cast<double>(i);
    last = p.time;
    t.points.push_back(p);
  }
  return t;
}

bool validLatLon(double lat, double lon) { return std::fabs(lat) <= 90 && std::fabs(lon) <= 180; }

}  // namespace

std::variant<Track, std::string> Track::parseGpx(const std::string& text) {
  std::vector<TrackPoint> pts;
  bool timed = true;
  for (const char* tagName : {"<trkpt", "<rtept", "<wpt"}) {
    for (std::size_t at = text.find(tagName); at != std::string::npos; at = text.find(tagName, at + 1)) {
      const std::size_t endTag = text.find('>', at);
      if (endTag == std::string::npos) return std::string("unterminated ") + (tagName + 1) + " element";
      const std::string tag = text.substr(at, endTag - at);
      auto lat = attribute(tag, "lat"), lon = attribute(tag, "lon");
      auto la = lat ? toNumber(*lat) : std::nullopt, lo = lon ? toNumber(*lon) : std::nullopt;
      if (!la || !lo || !validLatLon(*la, *lo)) return std::string("a ") + (tagName + 1) + " without a valid lat/lon";
      TrackPoint p{0, *la, *lo};
      const std::string closeName = std::string("</") + (tagName + 1) + ">";
      // A self-closing point has no body. Searching on for a closing tag would run into a later
      // point and take its time.
      const std::size_t close = tag.back() == '/' ? endTag : text.find(closeName, endTag);
      const std::string body = close == std::string::npos ? "" : text.substr(endTag, close - endTag);
      const std::size_t tt = body.find("<time>");
      // One point without a readable time clears `timed` for the whole file, and finish() then
      // spaces all points a second apart.
      std::optional<double> when;
      if (tt != std::string::npos) when = isoTime(body.substr(tt + 6, body.find("</time>", tt) - tt - 6));
      if (when)
        p.time = *when;
      else
        timed = false;
      pts.push_back(p);
    }
    if (!pts.empty()) break;  // a track wins over a route, a route over way points
  }
  return finish(std::move(pts), timed, "GPX");
}

std::variant<Track, std::string> Track::parseNmea(const std::string& text) {
  std::vector<TrackPoint> pts;
  std::istringstream in(text);
  std::string line;
  double dayOffset = 0, lastSeconds = -1;
  // NMEA packs degrees and minutes together: "4807.038" with "N" and two degree digits is 48 +
  // 7.038 / 60 = 48.1173. Longitudes have three degree digits, and S and W turn the sign.
  auto degrees = [](const std::string& v, const std::string& hemi, int degDigits) -> std::optional<double> {
    if (v.size() < static_cast<std::size_t>(degDigits) + 2) return std::nullopt;
    auto d = toNumber(v.substr(0, static_cast<std::size_t>(degDigits)));
    auto m = toNumber(v.substr(static_cast<std::size_t>(degDigits)));
    if (!d || !m || *m >= 60) return std::nullopt;
    double x = *d + *m / 60.0;
    if (hemi == "S" || hemi == "W")
      x = -x;
    else if (hemi != "N" && hemi != "E")
      return std::nullopt;
    return x;
  };
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.size() < 10 || line[0] != '$') continue;
    const std::size_t star = line.rfind('*');
    // Exactly two characters must follow the '*'; they hold the checksum in hex, the XOR of
    // everything between '$' and '*'.
    if (star == std::string::npos || star + 3 != line.size()) continue;
    unsigned sum = 0;
    for (std::size_t i = 1; i < star; ++i) sum ^= static_cast<unsigned char>(line[i]);
    unsigned given = 0;
    if (std::sscanf(line.c_str() + star + 1, "%2x", &given) != 1 || given != sum) continue;
    std::vector<std::string> f;
    std::stringstream fields(line.substr(1, star - 1));
    for (std::string x; std::getline(fields, x, ',');) f.push_back(x);
    // The address field is a two-letter talker and a three-letter sentence type, so "GPRMC" and
    // "GNRMC" both count as RMC.
    if (f.empty() || f[0].size() != 5) continue;
    const std::string type = f[0].substr(2);
    std::string time, lat, ns, lon, ew;
    // Only sentences that report a fix get through: status A in RMC, a non-zero quality in GGA.
    // The position fields sit one place further along in RMC, after the status.
    if (type == "RMC" && f.size() >= 7 && f[2] == "A") {
      time = f[1], lat = f[3], ns = f[4], lon = f[5], ew = f[6];
    } else if (type == "GGA" && f.size() >= 7 && !f[6].empty() && f[6] != "0") {
      time = f[1], lat = f[2], ns = f[3], lon = f[4], ew = f[5];
    } else {
      continue;
    }
    auto la = degrees(lat, ns, 2), lo = degrees(lon, ew, 3);
    if (!la || !lo || time.size() < 6 || !validLatLon(*la, *lo)) continue;
    // The time is hhmmss with an optional fraction: "093015.50" gives 32400 + 1800 + 15.5 =
    // 34215.5.
    auto hh = toNumber(time.substr(0, 2)), mm = toNumber(time.substr(2, 2)), ss = toNumber(time.substr(4));
    if (!hh || !mm || !ss) continue;
    double seconds = *hh * 3600 + *mm * 60 + *ss;
    // Only a drop of more than half a day counts as midnight: 86399 followed by 1 becomes 86401.
    // Smaller steps back are left for finish() to hold.
    if (lastSeconds >= 0 && seconds + dayOffset < lastSeconds - 43200) dayOffset += 86400;  // past midnight
    seconds += dayOffset;
    // RMC and GGA of one epoch describe the same fix: keep one.
    if (!pts.empty() && seconds == lastSeconds) continue;
    lastSeconds = seconds;
    pts.push_back(TrackPoint{seconds, *la, *lo});
  }
  return finish(std::move(pts), true, "NMEA");
}

std::variant<Track, std::string> Track::load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return path + ": cannot be read";
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  // Text without "<gpx" is taken as NMEA, so a file of some other kind ends up with the "no NMEA
  // positions" message.
  auto r = text.find("<gpx") != std::string::npos ? parseGpx(text) : parseNmea(text);
  if (auto* e = std::get_if<std::string>(&r)) return path + ": " + *e;
  return r;
}

TrackPoint Track::at(double t) const {
  if (points.empty()) return {};
  // After these two checks t lies strictly between the first and last times, so there are at least
  // two points to search.
  if (t <= points.front().time) return points.front();
  if (t >= points.back().time) return points.back();
  std::size_t lo = 0, hi = points.size() - 1;
  // Throughout the loop points[lo].time <= t < points[hi].time, so it ends on the two neighbours
  // of t.
  while (hi - lo > 1) {
    std::size_t mid = (lo + hi) / 2;
    (points[mid].time <= t ? lo : hi) = mid;
  }
  const TrackPoint& a = points[lo];
  const TrackPoint& b = points[hi];
  const double span = b.time - a.time;
  // Between fixes at 10 s and 14 s, t = 11 gives k = 0.25, a quarter of the way from a to b.
  const double k = span > 0 ? (t - a.time) / span : 1.0;
  return TrackPoint{t, a.latitude + (b.latitude - a.latitude) * k, a.longitude + (b.longitude - a.longitude) * k};
}

}  // namespace horror
