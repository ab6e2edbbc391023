// The writes that build a course in the database, as an ordered list of (path,
// value) pairs. The authoring form and the sample writers issue exactly these
// lists, one set operation per pair, in list order, so a reader of the tree sees
// the keys arrive in the order the course record documents.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace horror {

struct DbSet {
  std::vector<std::string> path;  // keys from the database root
  std::string value;              // every course value is stored as text
  friend bool operator==(const DbSet&, const DbSet&) = default;
};
using WriteList = std::vector<DbSet>;

class CourseWrites {
 public:
  // Texts of one mission block, as the operator typed them (substitutes already applied).
  struct Mission {
    std::string lat, lon, locImage;
    // Mission 2's spell texts and mission 3's end tag, by stored key.
    std::map<std::string, std::string> extras;
    // "true"/"false" for the picture flag; nothing leaves the flag unwritten.
    std::optional<std::string> isImage;
  };

  // "owner"/"email", "name", "age", "organization" (and "isSkip" = "true" when asked).
  static void owner(WriteList& out, bool withSkip);
  // The course identity keys under "pacakge"/`packageKey`.
  static void identity(WriteList& out, const std::string& packageKey, const std::string& ownerId,
                       const std::string& locName);
  // One mission node under "pacakge"/`packageKey`/"set"/"Mission N": the standard
  // assignment, place, extras, destination description, then the picture flag.
  static void mission(WriteList& out, const std::string& packageKey, int mission, const Mission& texts);
  // The extra keys of a mission in write order (mission 2: ten spell keys, mission 3:
  // "end_tag_loc3", others: none).
  static const std::vector<std::string>& extraKeys(int mission);

  // The sample course's missions (venue "타렘산 실내", pictures below `imageBase`),
  // without picture flags.
  static Mission sampleMission(int mission, const std::string& imageBase);
  static constexpr const char* kSampleVenue = "타렘산 실내";
  static constexpr const char* kDestination = "목적지 설명 텍스트";
};

}  // namespace horror
