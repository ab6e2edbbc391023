// One mission node of a course ("pacakge"/key/"set"/"Mission N"): its keys, their
// stored forms, and the values the download copies into the run's course copy.
// Every key ends in the mission number; mission 2 adds the spell keys, mission 3
// the end tag.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "course/RecordMap.h"

namespace horror {

struct MissionData {
  int mission = 0;  // 1 to 5
  std::string title;
  int point = 0;
  std::string ar, tScene;
  double lat = 0, lon = 0;  // decimal degrees
  std::string locImage, locString, isImage;
  // Mission 2 only.
  std::string spellImage1, spellAnswer1, spellClear1, spellBoard1, spellLoc1;
  std::string spellImage2, spellLoc2, spellImage3, spellLoc3, spellDes3;
  // Mission 3 only.
  std::string endTag3;
};

class MissionRecord {
 public:
  static constexpr int kMissions = 5;
  // "Mission 1" … "Mission 5".
  static std::string nodeName(int mission);
  // Every key a reader of that mission needs, in table order.
  static std::vector<std::string> keys(int mission);
  // Keys whose text must parse: the point as a 32-bit integer, lat/lon as decimals.
  static std::string pointKey(int mission) { return "point" + std::to_string(mission); }
  static std::string latKey(int mission) { return "lat" + std::to_string(mission); }
  static std::string lonKey(int mission) { return "lon" + std::to_string(mission); }

  // Fills `out` from the map of a mission read; an error naming the first missing
  // or unparsable key (`out` is then left partly filled and must not be used).
  static std::optional<std::string> read(int mission, const RecordMap& map, MissionData& out);
  // Whether the briefing shows the place picture for this "isImage" text: "true" in any
  // case of its ASCII letters ("TRUE" too), as the game and the linter both read it.
  static bool showsPlacePicture(const std::string& isImage);
  // A picture address the authoring form writes for an empty field: yields no picture.
  static constexpr const char* kNoPicture = "null";
  // Every problem of a mission node as "key: problem" (the linter).
  static std::vector<std::string> problems(int mission, const RecordMap& map);
};

}  // namespace horror
