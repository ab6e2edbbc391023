/*
 * Checks the linter that reports faults in a course database as lines of path and problem. The
 * tests start from a tree that yields no lines, change values in it and compare the reported
 * lines, so whatever is reported stems from the change. Two loops at the end also tie the linter
 * to the game's own reading of the picture flag.
 */
#include <gtest/gtest.h>

#include "course/CourseLint.h"
#include "course/MissionRecord.h"
#include "course/SampleCourse.h"

namespace horror {

namespace {
// The parts have to agree with each other: the code "abc" points at "pk", which is the key of the
// only course. The last argument of SampleCourse::course adds the picture flags.
json goodTree() {
  return {{"owner", SampleCourse::owner()},
          {"secret_code", {{"abc", "pk"}}},
          {"pacakge", {{"pk", SampleCourse::course("http://img.test/", "-o", true)}}}};
}
// Compares whole lines, so a change in the wording of a message fails here too.
bool has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}
}  // namespace

TEST(CourseLintTest, AGoodTreeHasNoProblems) { EXPECT_TRUE(CourseLint::tree(goodTree()).empty()); }

TEST(CourseLintTest, EveryPlantedFaultIsReportedWithItsPath) {
  json t = goodTree();
  // A reference into t, so the edits below change the tree that is linted.
  auto& set = t["pacakge"]["pk"]["set"];
  // A missing mission must give one line for the mission, not one for each key it would have held.
  set.erase("Mission 4");
  set["Mission 1"].erase("ar1");
  set["Mission 2"]["point2"] = "300점";
  set["Mission 3"]["lat3"] = "37,1";
  set["Mission 5"]["lon5"] = "";
  t["owner"].erase("isSkip");
  // Points at an existing course, so the capital letter is the only fault. The next entry is the
  // reverse: a good code with a bad target.
  t["secret_code"]["Upper"] = "pk";
  t["secret_code"]["dangling"] = "nowhere";
  t["pacakge"]["pk"]["loc.name"] = "x";
  auto lines = CourseLint::tree(t);
  for (const char* want : {"pacakge/pk/set/Mission 4: missing", "pacakge/pk/set/Mission 1/ar1: missing",
                           "pacakge/pk/set/Mission 2/point2: not a whole number: \"300점\"",
                           "pacakge/pk/set/Mission 3/lat3: not a decimal number: \"37,1\"",
                           "pacakge/pk/set/Mission 5/lon5: not a decimal number: \"\"", "owner/isSkip: missing",
                           "secret_code/Upper: has capital letters; players' lower-cased input never matches it",
                           "secret_code/dangling: points at no course \"nowhere\""})
    EXPECT_TRUE(has(lines, want)) << want;
  // Only the start of this line is fixed; rfind with position 0 is a prefix test, which leaves the
  // rest of the wording free.
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.rfind("pacakge/pk/loc.name: key", 0) == 0; }));
  // Eight exact lines and the one matched by prefix make nine, one per planted fault. A duplicate
  // or a side effect would raise the count.
  EXPECT_EQ(lines.size(), 9u);
}

TEST(CourseLintTest, ValuesTheGameCannotUseAreReported) {
  struct Case {
    const char* mission;
    const char* key;
    const char* value;
    const char* line;  // nullptr: no problem
  };
  // The limits themselves are valid: -90 and 180 pass, while 90.5 and -180.01 do not. "nan" needs
  // its own case because the C library's number parsing accepts it, and a comparison with a range
  // would not reliably catch it. Numbers are given as text here, as in the tree.
  const Case cases[] = {
      {"Mission 1", "ar1", "Tag_06", "ar1: not one of the tags Tag_01, Tag_04, Tag_03, Tag_02, Tag_05: \"Tag_06\""},
      {"Mission 1", "ar1", "tag_01", "ar1: not one of the tags Tag_01, Tag_04, Tag_03, Tag_02, Tag_05: \"tag_01\""},
      {"Mission 1", "ar1", "Tag_05", nullptr},  // any known tag at any mission
      {"Mission 3", "tScene3", "00.GPS",
       "tScene3: not one of the mission scenes 03.Nonsense, 03.Spell, 03.Mugoonghwa, 03.Puzzle, 04.Final: \"00.GPS\""},
      {"Mission 3", "tScene3", "03.Puzzle", nullptr},
      {"Mission 4", "lat4", "90.5", "lat4: outside -90..90: \"90.5\""},
      {"Mission 4", "lat4", "-90", nullptr},
      {"Mission 4", "lon4", "-180.01", "lon4: outside -180..180: \"-180.01\""},
      {"Mission 4", "lon4", "180", nullptr},
      {"Mission 4", "lon4", "nan", "lon4: not a decimal number: \"nan\""},
      {"Mission 5", "point5", "-1", "point5: below 0: \"-1\""},
      {"Mission 5", "point5", "0", nullptr},
      {"Mission 5", "point5", "1.5", "point5: not a whole number: \"1.5\""},
      {"Mission 2", "spell01_image_on_board2", "ftp://img.test/b.png",
       "spell01_image_on_board2: not an http://, https:// or /… address or \"null\": \"ftp://img.test/b.png\""},
      {"Mission 2", "spell03_image_loc2", "null", nullptr},  // what the form writes for no picture
      {"Mission 2", "spell01_Image_loc2", "null", nullptr},
      {"Mission 2", "spell03_image_loc2", "NULL",
       "spell03_image_loc2: not an http://, https:// or /… address or \"null\": \"NULL\""},
      {"Mission 2", "spell01_image_on_board2", "",
       "spell01_image_on_board2: not an http://, https:// or /… address or \"null\": \"\""},
      {"Mission 2", "spell02_image_loc2", "https://img.test/c.png", nullptr},
      {"Mission 2", "spell02_image_loc2", "/velto/image/c.png", nullptr},  // from the course's own server
      {"Mission 2", "spell02_image_loc2", "//img.test/c.png",
       "spell02_image_loc2: not an http://, https:// or /… address or \"null\": \"//img.test/c.png\""},
      {"Mission 2", "spell01_answer2", "", "spell01_answer2: empty; no typed answer matches it"},
      {"Mission 2", "spell01_answer2", "Bench", nullptr},  // matched in any case by the game
      {"Mission 1", "loc_Image1", "null", nullptr},        // isImage1 is "false": the picture is not used
  };
  for (const Case& c : cases) {
    // A new tree per case keeps one bad value from adding lines to the next.
    json t = goodTree();
    t["pacakge"]["pk"]["set"][c.mission][c.key] = c.value;
    auto lines = CourseLint::tree(t);
    if (!c.line) {
      // The message looks at the first line only if there is one, since front() on an empty vector
      // is undefined.
      EXPECT_TRUE(lines.empty()) << c.key << "=" << c.value << ": " << (lines.empty() ? "" : lines.front());
      continue;
    }
    const std::string want = std::string("pacakge/pk/set/") + c.mission + "/" + c.line;
    // Comparing the whole list demands exactly one line. For "lat4" in "Mission 4" it starts with
    // "pacakge/pk/set/Mission 4/lat4: outside".
    EXPECT_EQ(lines, std::vector<std::string>{want}) << c.key << "=" << c.value;
  }
  // A place picture that is shown must be a web address; it is shown for "true" in any
  // case, as the game reads the flag.
  for (const char* flag : {"true", "TRUE", "True"}) {
    json t = goodTree();
    t["pacakge"]["pk"]["set"]["Mission 1"]["isImage1"] = flag;
    t["pacakge"]["pk"]["set"]["Mission 1"]["loc_Image1"] = "null";
    EXPECT_EQ(CourseLint::tree(t),
              std::vector<std::string>{"pacakge/pk/set/Mission 1/loc_Image1: not an http://, https:// or /… address: \"null\""})
        << flag;
  }
  // Letter case is ignored, but spaces are not trimmed: " true" counts as false, as does any other
  // word tried here. The bad address then goes unreported, because the picture is not shown.
  for (const char* flag : {"false", "yes", " true"}) {
    json t = goodTree();
    t["pacakge"]["pk"]["set"]["Mission 1"]["isImage1"] = flag;
    t["pacakge"]["pk"]["set"]["Mission 1"]["loc_Image1"] = "null";
    EXPECT_TRUE(CourseLint::tree(t).empty()) << flag;
    // Asks the game's own function as well, so that linter and game cannot drift apart on these
    // values.
    EXPECT_FALSE(MissionRecord::showsPlacePicture(flag)) << flag;
  }
}

}  // namespace horror
