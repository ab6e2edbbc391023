#include <gtest/gtest.h>

#include "course/CourseLint.h"
#include "course/SampleCourse.h"

namespace horror {

namespace {
json goodTree() {
  return {{"owner", SampleCourse::owner()},
          {"secret_code", {{"abc", "pk"}}},
          {"pacakge", {{"pk", SampleCourse::course("b/", "-o", true)}}}};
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

}  // namespace horror
