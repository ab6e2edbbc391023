// A walked track: fixes with their times, read from a GPX file (track, route or
// way points) or an NMEA log (RMC and GGA sentences with valid checksums).
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace horror {

struct TrackPoint {
  double time = 0;                     // seconds since the first point
  double latitude = 0, longitude = 0;  // decimal degrees
};

struct Track {
  std::vector<TrackPoint> points;

  // The file's format is told by its contents; an error message when nothing usable is in it.
  static std::variant<Track, std::string> load(const std::string& path);
  static std::variant<Track, std::string> parseGpx(const std::string& text);
  static std::variant<Track, std::string> parseNmea(const std::string& text);
  // The position at `t` seconds, between the neighbouring points; the ends hold.
  TrackPoint at(double t) const;
  double duration() const { return points.empty() ? 0 : points.back().time; }
};

}  // namespace horror
