#include "course/CourseLint.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <set>

#include "course/MissionRecord.h"
#include "course/RecordMap.h"

namespace horror {

namespace {
void forbiddenKeys(const json& node, const std::string& path, std::vector<std::string>& out) {
  if (!node.is_object()) return;
  for (auto& [k, v] : node.items()) {
    std::string p = path.empty() ? k : path + "/" + k;
    if (!isValidDatabaseKey(k)) out.push_back(p + ": key is empty, too long or holds . $ # [ ] / or control characters");
    forbiddenKeys(v, p, out);
  }
}
// Beyond this from every other point a mission is not at the venue (a typing slip in
// a coordinate); within this of another, the two missions' guidance bands overlap
// down to the tag band, so the players cannot tell which of the two they reached.
constexpr double kFarMetres = 10000;
constexpr double kSameMetres = 10;

const std::set<std::string> kCourseKeys = {"onwwner_id", "category", "num_sets", "random", "loc_name", "set"};

// The keys no reader looks up: a misspelt key leaves the right one missing or unused.
void unknownKeys(const json& course, const std::string& path, std::vector<std::string>& out) {
  for (auto& [k, v] : course.items())
    if (!kCourseKeys.count(k) && isValidDatabaseKey(k)) out.push_back(path + "/" + k + ": not a key of a course; nothing reads it");
  const json& set = course["set"];
  for (auto& [node, v] : set.items()) {
    int m = 0;
    for (int i = 1; i <= MissionRecord::kMissions; ++i)
      if (node == MissionRecord::nodeName(i)) m = i;
    if (!m) {
      if (isValidDatabaseKey(node))
        out.push_back(path + "/set/" + node + ": not a mission node (Mission 1 to Mission " +
                    std::to_string(MissionRecord::kMissions) + "); nothing reads it");
      continue;
    }
    if (!v.is_object()) continue;
    const auto keys = MissionRecord::keys(m);
    for (auto& [k, value] : v.items())
      if (std::find(keys.begin(), keys.end(), k) == keys.end() && isValidDatabaseKey(k))
        out.push_back(path + "/set/" + node + "/" + k + ": not a key of " + node + "; nothing reads it");
  }
}

struct Point {
  int mission;
  double lat, lon;
};

// The great-circle distance in metres. Not the guidance's GpsCalc: that one is exact
// near a point and keeps its old answers for far ones, which a linter must measure too.
double metresBetween(const Point& a, const Point& b) {
  constexpr double kRad = 3.14159265358979323846 / 180, kEarth = 6371008.8;
  const double dLat = (b.lat - a.lat) * kRad, dLon = (b.lon - a.lon) * kRad;
  const double h = std::pow(std::sin(dLat / 2), 2) + std::cos(a.lat * kRad) * std::cos(b.lat * kRad) * std::pow(std::sin(dLon / 2), 2);
  return 2 * kEarth * std::asin(std::min(1.0, std::sqrt(h)));
}

// What spoils a run although every value parses: a point left at 0,0, a point far from
// all the others, two missions at one place, one tag at two missions.
void placesAndTags(const json& set, const std::string& path, std::vector<std::string>& out) {
  std::vector<Point> points;
  std::vector<std::pair<int, std::string>> tags;
  for (int m = 1; m <= MissionRecord::kMissions; ++m) {
    const std::string node = MissionRecord::nodeName(m);
    if (!set.contains(node)) continue;
    const RecordMap map = RecordMap::fromJson(node, set[node]);
    if (auto tag = map.text("ar" + std::to_string(m))) {
      for (auto& [other, t] : tags)
        if (t == *tag) {
          out.push_back(path + "/" + node + "/ar" + std::to_string(m) + ": the same tag as " +
                        MissionRecord::nodeName(other) + " (\"" + *tag + "\"); one printed tag would open both");
          break;
        }
      tags.emplace_back(m, *tag);
    }
    // A mission shown by its place picture is found without its coordinates.
    auto isImage = map.text("isImage" + std::to_string(m)).value_or("");
    std::transform(isImage.begin(), isImage.end(), isImage.begin(), [](unsigned char c) { return std::tolower(c); });
    if (isImage == "true") continue;
    auto lat = map.text(MissionRecord::latKey(m)), lon = map.text(MissionRecord::lonKey(m));
    if (!lat || !lon) continue;
    auto la = RecordMap::parseDouble(*lat), lo = RecordMap::parseDouble(*lon);
    if (!la || !lo || std::fabs(*la) > 90 || std::fabs(*lo) > 180) continue;  // reported as a value
    if (*la == 0 && *lo == 0) {
      out.push_back(path + "/" + node + ": at 0,0 (what the authoring form writes for empty coordinates)");
      continue;
    }
    points.push_back({m, *la, *lo});
  }
  for (std::size_t i = 0; i < points.size(); ++i) {
    double nearest = INFINITY;
    for (std::size_t j = 0; j < points.size(); ++j) {
      if (i == j) continue;
      const double d = metresBetween(points[i], points[j]);
      nearest = std::min(nearest, d);
      if (j < i && d < kSameMetres)
        out.push_back(path + "/" + MissionRecord::nodeName(points[i].mission) + ": " +
                      std::to_string(static_cast<int>(d)) + " m from " + MissionRecord::nodeName(points[j].mission) +
                      "; the two missions share one place");
    }
    if (nearest > kFarMetres && nearest != INFINITY)
      out.push_back(path + "/" + MissionRecord::nodeName(points[i].mission) + ": " +
                    std::to_string(static_cast<long>(std::lround(nearest / 1000))) +
                    " km from the nearest other point; not at the venue");
  }
}

bool hasCapital(const std::string& s) {
  for (char c : s)
    if (c >= 'A' && c <= 'Z') return true;
  return false;
}
}  // namespace

std::vector<std::string> CourseLint::course(const json& course, const std::string& path) {
  std::vector<std::string> out;
  if (!course.is_object()) {
    out.push_back(path + ": not a course node");
    return out;
  }
  const json* set = course.contains("set") ? &course["set"] : nullptr;
  if (!set || !set->is_object()) {
    out.push_back(path + "/set: missing");
    return out;
  }
  for (int m = 1; m <= MissionRecord::kMissions; ++m) {
    const std::string node = MissionRecord::nodeName(m), where = path + "/set/" + node;
    if (!set->contains(node)) {
      out.push_back(where + ": missing");
      continue;
    }
    for (auto& p : MissionRecord::problems(m, RecordMap::fromJson(node, (*set)[node]))) out.push_back(where + "/" + p);
  }
  unknownKeys(course, path, out);
  placesAndTags(*set, path + "/set", out);
  return out;
}

std::vector<std::string> CourseLint::tree(const json& tree) {
  std::vector<std::string> out;
  if (!tree.is_object()) return {"/: not a JSON object"};
  forbiddenKeys(tree, "", out);
  if (!tree.contains("owner") || !tree["owner"].is_object()) out.push_back("owner: missing");
  else if (!tree["owner"].contains("isSkip")) out.push_back("owner/isSkip: missing");

  // A named object, because courses is a reference that must stay valid to the end. With no
  // package node, each code is then reported as pointing at no course.
  const json empty = json::object();
  const json& courses = tree.contains("pacakge") && tree["pacakge"].is_object() ? tree["pacakge"] : empty;
  if (!tree.contains("secret_code") || !tree["secret_code"].is_object()) {
    out.push_back("secret_code: missing");
  } else {
    for (auto& [code, key] : tree["secret_code"].items()) {
      const std::string where = "secret_code/" + code;
      if (hasCapital(code)) out.push_back(where + ": has capital letters; players' lower-cased input never matches it");
      std::string k = RecordMap::textOf(key);
      if (!courses.contains(k)) out.push_back(where + ": points at no course \"" + k + "\"");
    }
  }
  for (auto& [key, c] : courses.items())
    for (auto& p : course(c, "pacakge/" + key)) out.push_back(p);
  return out;
}

}  // namespace horror
