/*
 * Tests the operator form on a recording database: looking up an operator code, writing the sample
 * owner and course, and showing a code in its display form. A successful lookup stores a package
 * key in adminSession, and the sample course is written under that key, so a lookup has to come
 * first. Lookups and downloads share flags that admit one at a time and must be released on
 * failure too. The recorded reads and writes, the resulting tree and the log show what happened.
 */
#include "OperatorFixture.h"
#include "operator/SecretCodeMaker.h"

namespace horror::test {
namespace {

// "blank" and "slash" exist as codes but name keys that cannot serve as one path segment, so they
// fail differently from a code that is absent. isSkip starts as "false" to make the sample owner's
// "true" visible.
json operatorTree() {
  return {{"owner", {{"isSkip", "false"}}},
          {"admin_secret_code", {{"Op-Key1", "pkA"}, {"other", "pkB"}, {"blank", ""}, {"slash", "a/b"}}}};
}

class OperatorCodeTest : public OperatorFixture {
 protected:
  // Runs a lookup to its end (the lookup's flag isCode, then the routine's last step).
  void lookUp(const std::string& code) {
    course().CallAdminOutput(code);
    ASSERT_TRUE(runUntil([&] { return course().isCode.load(); }));
    // The flag is not the end of the routine: these frames let it take the last step, after which
    // ended() can hold.
    frames(8);
  }
  bool ended() { return !course().isChecking.load() && !course().isChecked.load(); }
};

TEST_F(OperatorCodeTest, AFoundCodeSetsTheSessionAndLogsNoOperatorCode) {
  boot(operatorTree());
  ASSERT_TRUE(runUntil([&] { return course().isOwner.load(); }));
  lookUp("Op-Key1");
  EXPECT_EQ(course().adminSession, "pkA");
  EXPECT_TRUE(ended());  // a later download or lookup is not locked out
  EXPECT_TRUE(logHas("CAOP"));
  EXPECT_TRUE(logHas("1"));  // the code's own entry was read, not the index
  EXPECT_TRUE(logHas("admin code found : pkA"));
  // The lookup reads the entry of this one code directly, so the list of all operator codes is not
  // downloaded.
  EXPECT_EQ(db->readPaths().back(), (std::vector<std::string>{"admin_secret_code", "Op-Key1"}));
  for (const char* code : {"Op-Key1", "other", "slash"}) EXPECT_FALSE(logContains(code)) << code;
  EXPECT_FALSE(logHas("Error Out"));
}

TEST_F(OperatorCodeTest, AFailingLookupKeepsTheEarlierSession) {
  struct Case {
    std::string code;
    std::vector<std::string> lines;  // in this order
  };
  const Case cases[] = {
      {"op-key1", {"Error Happened", "isError Entered", "Error Out"}},  // case differs: not found
      {"", {"Error Happened", "isError Entered", "Error Out"}},
      {"blank", {"operator code lookup failed: the operator code names an unusable package key", "Error Out"}},
      {"slash", {"operator code lookup failed: the operator code names an unusable package key", "Error Out"}},
  };
  boot(operatorTree());
  // Gives the session a known value that every failing lookup below must leave alone.
  lookUp("Op-Key1");
  for (const auto& c : cases) {
    SCOPED_TRACE("code \"" + c.code + "\"");
    engine->log().clearCapture();
    lookUp(c.code);
    EXPECT_EQ(course().adminSession, "pkA");
    EXPECT_TRUE(ended());
    auto log = engine->log().captured();
    auto at = log.begin();
    // Each search starts where the previous line was found, so the lines must appear in this
    // order, though others may stand between them. A missing line leaves the position at the end
    // and makes the rest fail too.
    for (const auto& line : c.lines) {
      at = std::find(at, log.end(), line);
      EXPECT_NE(at, log.end()) << line;
    }
  }
  // A read that fails ends the lookup too.
  db->failReadsBelow({"admin_secret_code"});
  // "other" is a valid code, so only the failing read can be what keeps the session at "pkA".
  lookUp("other");
  EXPECT_EQ(course().adminSession, "pkA");
  EXPECT_TRUE(ended());
  EXPECT_TRUE(logHas("operator code lookup failed: read failed: HTTP 503"));
  EXPECT_TRUE(db->writes().empty());
  EXPECT_EQ(db->indexReads(), 0);
}

TEST_F(OperatorCodeTest, OneLookupOrDownloadAtATime) {
  boot(operatorTree());
  // Holding the answers back keeps the first lookup under way while the second lookup and the
  // download are tried. Both are ignored, not queued, so the session ends up with the key of the
  // first code.
  db->hold(true);
  course().CallAdminOutput("Op-Key1");
  course().CallAdminOutput("other");
  course().CallOutput("abc");
  EXPECT_TRUE(logHas("CAOP ignored: a download or lookup is under way"));
  EXPECT_TRUE(logHas("COP ignored: a download is under way"));
  db->hold(false);
  ASSERT_TRUE(runUntil([&] { return course().isCode.load(); }));
  frames(8);
  EXPECT_EQ(course().adminSession, "pkA");
}

TEST_F(OperatorCodeTest, TheSampleOwnerRecordSetsTheSkipFlag) {
  boot(operatorTree());
  tap("Canvas/SampleOwner");
  const WriteList owner = {{{"owner", "email"}, "이메일"},
                           {{"owner", "name"}, "이름"},
                           {{"owner", "age"}, "19"},
                           {{"owner", "organization"}, "별무리"},
                           {{"owner", "isSkip"}, "true"}};
  // Compares the order of the writes as well as their paths and values.
  EXPECT_EQ(db->writes(), owner);
  frames(2);
  EXPECT_EQ(db->tree()["owner"]["isSkip"], "true");

  // Without a successful lookup the sample course writes the owner record only.
  db->clearWrites();
  tap("Canvas/SampleCourse");
  EXPECT_EQ(db->writes(), owner);
  EXPECT_TRUE(logHas("sample course not written: no operator code lookup has succeeded"));
  EXPECT_EQ(db->pushes(), 0);
}

TEST_F(OperatorCodeTest, TheSampleCourseGoesIntoTheLookedUpCourseAndKeepsItsPictureFlags) {
  json tree = operatorTree();
  // An older flag and an older latitude in the same mission: the sample must replace the latitude
  // but leave the flag as it is.
  tree["pacakge"]["pkA"]["set"]["Mission 3"] = {{"isImage3", "true"}, {"lat3", "1"}};
  boot(tree);
  lookUp("Op-Key1");
  db->clearWrites();
  tap("Canvas/SampleCourse");
  const WriteList w = db->writes();
  // The five owner fields come first, at indices 0 to 4, and the other 56 writes belong to the
  // course. That is why the loop starts at 5.
  ASSERT_EQ(w.size(), 61u);
  for (std::size_t i = 5; i < w.size(); ++i) {
    ASSERT_GE(w[i].path.size(), 3u);
    EXPECT_EQ(w[i].path[0], "pacakge");
    EXPECT_EQ(w[i].path[1], "pkA");
    // rfind with position 0 matches only at the start, so npos means that the key does not begin
    // with "isImage".
    EXPECT_EQ(w[i].path.back().rfind("isImage", 0), std::string::npos) << w[i].path.back();
  }
  EXPECT_EQ(w[4], (DbSet{{"owner", "isSkip"}, "true"}));
  // The owner ID is a key generated by a database push, so it is the first one the fake database
  // hands out.
  EXPECT_EQ(w[5], (DbSet{{"pacakge", "pkA", "onwwner_id"}, "-Push000000000000001"}));
  EXPECT_EQ(w[9], (DbSet{{"pacakge", "pkA", "loc_name"}, "타렘산 실내"}));
  // Mission 2 in the form's key order, with the sample values.
  std::vector<std::string> keys2;
  for (auto& s : w)
    if (s.path.size() == 5 && s.path[3] == "Mission 2") keys2.push_back(s.path[4] + "=" + s.value);
  const std::string a = "http://img.test/velto/image/img_loc_tarem_in_admin_a.png";
  const std::string b = "http://img.test/velto/image/img_loc_tarem_in_admin_b.png";
  const std::vector<std::string> expected2 = {"title2=주문 미션",
                                              "point2=300",
                                              "ar2=Tag_04",
                                              "tScene2=03.Spell",
                                              "lat2=37.106846",
                                              "lon2=127.097668",
                                              "loc_Image2=" + a,
                                              "spell01_Image_loc2=" + a,
                                              "spell01_loc2=원두막쪽",
                                              "spell01_image_on_board2=" + b,
                                              "spell01_answer2=벤치근처",
                                              "spell01_answer_loc2=벤치근처",
                                              "spell02_image_loc2=" + b,
                                              "spell02_loc2=흰색구령대쪽",
                                              "spell03_image_loc2=" + b,
                                              "spell03_loc2=3개의 벤치 근처",
                                              "spell03_description2=벤치에 걸린",
                                              "loc_String2=목적지 설명 텍스트"};
  EXPECT_EQ(keys2, expected2);
  frames(2);
  json m3 = db->tree()["pacakge"]["pkA"]["set"]["Mission 3"];
  EXPECT_EQ(m3["isImage3"], "true");
  EXPECT_EQ(m3["lat3"], "37.108194");
  EXPECT_EQ(m3["loc_Image3"], b);
  EXPECT_EQ(m3["end_tag_loc3"], "뒤편 녹색 구령대 근처");
  EXPECT_EQ(db->tree()["pacakge"]["pkA"]["set"]["Mission 5"]["lat5"], "37.1071769");
  // The sample does not create a picture flag where there was none.
  EXPECT_FALSE(db->tree()["pacakge"]["pkA"]["set"]["Mission 5"].contains("isImage5"));
}

// Only o, i, e and a change, to 0, 1, 3 and 4; other characters, Korean ones included, pass
// through. So "idea" becomes "1d34".
TEST_F(OperatorCodeTest, TheDisplayFormReplacesFourLowerCaseLetters) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"xyz-123", "xyz-123"},
      {"operator", "0p3r4t0r"},
      {"OAIE oaie", "OAIE 0413"},  // capitals pass unchanged
      {"비밀 code", "비밀 c0d3"},
  };
  for (auto& [in, out] : cases) EXPECT_EQ(SecretCodeMaker::displayForm(in), out) << in;

  boot(operatorTree());
  type("Canvas/AdminCode", "idea");
  frames(1);
  EXPECT_EQ(object("Canvas/Display").getComponent<Text>()->text, "1d34");
  type("Canvas/AdminCode", "");
  frames(1);
  EXPECT_EQ(object("Canvas/Display").getComponent<Text>()->text, "");
}

}  // namespace
}  // namespace horror::test
