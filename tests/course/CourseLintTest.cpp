#include <gtest/gtest.h>

#include "course/CourseLint.h"
#include "course/MissionRecord.h"
#include "course/SampleCourse.h"

namespace horror {

namespace {
json goodTree() {
  return {{"owner", SampleCourse::owner()},
          {"secret_code", {{"abc", "pk"}}},
          {"pacakge", {{"pk", SampleCourse::course("http://img.test/", "-o", true)}}}};
}
bool has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}
}  // namespace

TEST(CourseLintTest, AGoodTreeHasNoProblems) { EXPECT_TRUE(CourseLint::tree(goodTree()).empty()); }

TEST(CourseLintTest, EveryPlantedFaultIsReportedWithItsPath) {
  json t = goodTree();
  auto& set = t["pacakge"]["pk"]["set"];
  set.erase("Mission 4");
  set["Mission 1"].erase("ar1");
  set["Mission 2"]["point2"] = "300점";
  set["Mission 3"]["lat3"] = "37,1";
  set["Mission 5"]["lon5"] = "";
  t["owner"].erase("isSkip");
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
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.rfind("pacakge/pk/loc.name: key", 0) == 0; }));
  EXPECT_EQ(lines.size(), 9u);
}

TEST(CourseLintTest, ValuesTheGameCannotUseAreReported) {
  struct Case {
    const char* mission;
    const char* key;
    const char* value;
    const char* line;  // nullptr: no problem
    const char* across = nullptr;  // instead, the one line of the checks across missions
  };
  const Case cases[] = {
      {"Mission 1", "ar1", "Tag_06", "ar1: not one of the tags Tag_01, Tag_04, Tag_03, Tag_02, Tag_05: \"Tag_06\""},
      {"Mission 1", "ar1", "tag_01", "ar1: not one of the tags Tag_01, Tag_04, Tag_03, Tag_02, Tag_05: \"tag_01\""},
      {"Mission 1", "ar1", "Tag_05", nullptr,  // any known tag at any mission, but only at one
       "Mission 5/ar5: the same tag as Mission 1 (\"Tag_05\"); one printed tag would open both"},
      {"Mission 3", "tScene3", "00.GPS",
       "tScene3: not one of the mission scenes 03.Nonsense, 03.Spell, 03.Mugoonghwa, 03.Puzzle, 04.Final: \"00.GPS\""},
      {"Mission 3", "tScene3", "03.Puzzle", nullptr},
      {"Mission 4", "lat4", "90.5", "lat4: outside -90..90: \"90.5\""},
      {"Mission 4", "lat4", "-90", nullptr, "Mission 4: 14134 km from the nearest other point; not at the venue"},
      {"Mission 4", "lon4", "-180.01", "lon4: outside -180..180: \"-180.01\""},
      {"Mission 4", "lon4", "180", nullptr, "Mission 4: 4627 km from the nearest other point; not at the venue"},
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
    json t = goodTree();
    t["pacakge"]["pk"]["set"][c.mission][c.key] = c.value;
    auto lines = CourseLint::tree(t);
    if (c.across) {
      EXPECT_EQ(lines, std::vector<std::string>{std::string("pacakge/pk/set/") + c.across}) << c.key << "=" << c.value;
      continue;
    }
    if (!c.line) {
      EXPECT_TRUE(lines.empty()) << c.key << "=" << c.value << ": " << (lines.empty() ? "" : lines.front());
      continue;
    }
    const std::string want = std::string("pacakge/pk/set/") + c.mission + "/" + c.line;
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
  for (const char* flag : {"false", "yes", " true"}) {
    json t = goodTree();
    t["pacakge"]["pk"]["set"]["Mission 1"]["isImage1"] = flag;
    t["pacakge"]["pk"]["set"]["Mission 1"]["loc_Image1"] = "null";
    EXPECT_TRUE(CourseLint::tree(t).empty()) << flag;
    EXPECT_FALSE(MissionRecord::showsPlacePicture(flag)) << flag;
  }
}

TEST(CourseLintTest, PlacesTagsAndKeysThatSpoilARunAreReported) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> set;  // "Mission N/key" = value
    std::vector<std::string> lines;                         // below pacakge/pk/
  };
  const Case cases[] = {
      {"empty coordinates", {{"Mission 3/lat3", "0"}, {"Mission 3/lon3", "0"}},
       {"set/Mission 3: at 0,0 (what the authoring form writes for empty coordinates)"}},
      {"0,0 at a mission found by its picture", {{"Mission 3/lat3", "0"}, {"Mission 3/lon3", "0"}, {"Mission 3/isImage3", "TRUE"}},
       {}},
      {"only the latitude 0", {{"Mission 3/lat3", "0"}}, {"set/Mission 3: 4126 km from the nearest other point; not at the venue"}},
      {"a degree of latitude off", {{"Mission 4/lat4", "38.107122"}},
       {"set/Mission 4: 111 km from the nearest other point; not at the venue"}},
      {"9 km off is still the venue", {{"Mission 4/lat4", "37.188"}}, {}},
      {"one tag twice", {{"Mission 3/ar3", "Tag_01"}},
       {"set/Mission 3/ar3: the same tag as Mission 1 (\"Tag_01\"); one printed tag would open both"}},
      {"two missions at one point", {{"Mission 5/lat5", "37.106099"}, {"Mission 5/lon5", "127.09949"}},
       {"set/Mission 5: 0 m from Mission 1; the two missions share one place"}},
      {"9 m apart", {{"Mission 5/lat5", "37.106180"}, {"Mission 5/lon5", "127.09949"}},
       {"set/Mission 5: 9 m from Mission 1; the two missions share one place"}},
      {"11 m apart", {{"Mission 5/lat5", "37.106200"}, {"Mission 5/lon5", "127.09949"}}, {}},
      {"a misspelt key", {{"Mission 1/titel1", "넌센스"}}, {"set/Mission 1/titel1: not a key of Mission 1; nothing reads it"}},
      {"another mission's key", {{"Mission 1/title2", "x"}}, {"set/Mission 1/title2: not a key of Mission 1; nothing reads it"}},
      {"a sixth mission", {{"Mission 6/title6", "x"}},
       {"set/Mission 6: not a mission node (Mission 1 to Mission 5); nothing reads it"}},
  };
  for (const Case& c : cases) {
    json t = goodTree();
    for (auto& [at, value] : c.set) {
      auto slash = at.find('/');
      t["pacakge"]["pk"]["set"][at.substr(0, slash)][at.substr(slash + 1)] = value;
    }
    std::vector<std::string> want;
    for (auto& l : c.lines) want.push_back("pacakge/pk/" + l);
    EXPECT_EQ(CourseLint::tree(t), want) << c.what;
  }
  json t = goodTree();
  t["pacakge"]["pk"]["locname"] = "타렘산";
  EXPECT_EQ(CourseLint::tree(t), std::vector<std::string>{"pacakge/pk/locname: not a key of a course; nothing reads it"});
}

}  // namespace horror
