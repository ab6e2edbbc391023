// Finds what would stop or spoil a players' download in a course database tree:
// a missing owner record or "isSkip", a code with capitals (players' input is
// lower-cased, so it can never be opened), a code pointing at no course, a missing
// mission node or key, a point or coordinate that does not parse, and keys with
// characters the database forbids; and values the game cannot use: a point below 0,
// a latitude outside -90..90 or a longitude outside -180..180, a tag or a mission
// scene the game does not have, a picture address that is not http(s), an empty
// spell answer; and what spoils a run although every value reads: a mission left at
// 0,0 (unless its place picture stands for the guidance), a point more than 10 km
// from every other one, two missions within 10 m of each other, one tag at two
// missions, and keys of a course or a mission node that nothing reads (a
// misspelling). Each problem is one line: "PATH: problem".
#pragma once

#include <string>
#include <vector>

#include "platform/services/Database.h"

namespace horror {

class CourseLint {
 public:
  // A whole database tree ("owner", "secret_code", "pacakge", ...).
  static std::vector<std::string> tree(const json& tree);
  // One course node (with "set") at `path`, e.g. "pacakge/KEY".
  static std::vector<std::string> course(const json& course, const std::string& path);
};

}  // namespace horror
