#include "OperatorFixture.h"

namespace horror::test {
namespace {

json taken() {
  return {{"secret_code", {{"night7", "pk3"}, {"abc", "pk1"}, {"Zed", "pk2"}}},
          {"pacakge", {{"pk1", {{"loc_name", "a"}}}, {"pk2", {{"loc_name", "b"}}}}}};
}

class DuplicateCheckTest : public OperatorFixture {
 protected:
  static constexpr int kAnswered = 10;  // frames: the read starts at 0.1 s, answers within a frame
  void checkCode(const std::string& code) {
    type("Canvas/Code", code);
    tap("Canvas/CheckCode");
  }
  void checkPackage(const std::string& key) {
    type("Canvas/Package", key);
    tap("Canvas/CheckPackage");
  }
};

TEST_F(DuplicateCheckTest, ReportsTakenFreeAndUnusableTexts) {
  struct Case {
    bool code;  // the code check, else the course name check
    std::string text;
    bool free;
    const char* unusable;  // the reason shown, nullptr when the text is usable
  };
  const Case cases[] = {
      {true, "abc", false, nullptr},     // stored exactly so
      {true, "night7", false, nullptr},  // taken, with free keys delivered after it
      {true, "zed", true, nullptr},      // differs from "Zed" only in case: the comparison is exact
      {true, "Zed", false, "대문자 불가"},  // stored, but players could never type it: unusable first
      {true, "Tarem37", false, "대문자 불가"},  // not taken: unusable, and the operator sees why
      {true, "a/b", false, "쓸 수 없는 글자"},
      {true, "", false, "비어 있음"},
      {true, "fresh", true, nullptr},   {false, "pk1", false, nullptr}, {false, "PK1", true, nullptr},  // package keys keep their case
      {false, "p.k", false, "쓸 수 없는 글자"},   {false, "pk9", true, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE((c.code ? "code " : "package ") + c.text);
    boot(taken());
    if (c.code)
      checkCode(c.text);
    else
      checkPackage(c.text);
    EXPECT_TRUE(active("Canvas/Checking"));
    frames(kAnswered);
    EXPECT_EQ(c.code ? checks().isSC : checks().isLOC, c.free);
    EXPECT_EQ(active("Canvas/Taken"), !c.free && !c.unusable);
    EXPECT_EQ(active("Canvas/Unusable"), c.unusable != nullptr);
    if (c.unusable) {
      EXPECT_EQ(object("Canvas/Unusable").getComponent<Text>()->text, c.unusable);
    }
    EXPECT_FALSE(active("Canvas/OK"));
    frames(2 * kSecond);
    EXPECT_FALSE(active("Canvas/Taken"));
    EXPECT_FALSE(active("Canvas/Unusable"));
    EXPECT_FALSE(active("Canvas/Checking"));
    EXPECT_EQ(c.code ? checks().isSC : checks().isLOC, c.free);  // the flag stays
  }
}

TEST_F(DuplicateCheckTest, OkFollowsBothFlagsAndAnEditWithdrawsThePass) {
  boot(taken());
  checkCode("fresh");
  frames(kAnswered);
  EXPECT_FALSE(active("Canvas/OK"));
  checkPackage("pk9");
  frames(kAnswered);
  EXPECT_TRUE(active("Canvas/OK"));
  type("Canvas/Code", "fresh2");
  EXPECT_FALSE(checks().isSC);
  frames(1);
  EXPECT_FALSE(active("Canvas/OK"));
  checkCode("fresh2");
  frames(kAnswered);
  EXPECT_TRUE(active("Canvas/OK"));
  type("Canvas/Package", "pk10");
  frames(1);
  EXPECT_FALSE(active("Canvas/OK"));
}

TEST_F(DuplicateCheckTest, TheAnswerComparesTheTextAsEditedMeanwhile) {
  boot(taken());
  db->hold(true);
  checkCode("abc");
  frames(kAnswered);
  type("Canvas/Code", "fresh");
  db->hold(false);
  frames(2);
  EXPECT_TRUE(checks().isSC);
  EXPECT_FALSE(active("Canvas/Taken"));
}

TEST_F(DuplicateCheckTest, ALateAnswerStillCountsAndItsErrorStaysUntilTheNextCheckEnds) {
  boot(taken());
  db->hold(true);
  checkCode("abc");
  frames(2 * kSecond + 12);
  EXPECT_FALSE(active("Canvas/Checking"));
  EXPECT_FALSE(active("Canvas/Taken"));
  db->hold(false);
  frames(2);
  EXPECT_TRUE(active("Canvas/Taken"));
  frames(3 * kSecond);
  EXPECT_TRUE(active("Canvas/Taken"));
  checkPackage("pk9");
  frames(2 * kSecond + 12);
  EXPECT_FALSE(active("Canvas/Taken"));
  EXPECT_TRUE(checks().isLOC);

  // A late free answer sets its flag too.
  db->hold(true);
  checkCode("fresh");
  frames(2 * kSecond + 12);
  EXPECT_FALSE(checks().isSC);
  db->hold(false);
  frames(2);
  EXPECT_TRUE(checks().isSC);
  EXPECT_TRUE(active("Canvas/OK"));
}

TEST_F(DuplicateCheckTest, AnEmptyNodeOrAFailedReadChangesNoFlag) {
  boot(json{{"secret_code", {{"abc", "pk1"}}}, {"pacakge", json::object()}});
  checks().isSC = true;
  checkPackage("pk1");
  frames(kAnswered);
  EXPECT_FALSE(checks().isLOC);  // an empty "pacakge" never passes
  EXPECT_FALSE(active("Canvas/Taken"));
  checks().isLOC = true;
  tap("Canvas/CheckPackage");
  frames(kAnswered);
  EXPECT_TRUE(checks().isLOC);  // ... and leaves the flag as it was

  db->failReadsBelow({"pacakge"});
  db->failReadsBelow({"secret_code"});
  checks().isLOC = false;
  checks().isSC = false;
  checkPackage("pk1");
  checkCode("abc");  // both taken, but the reads fail
  frames(kAnswered);
  EXPECT_FALSE(active("Canvas/Taken"));
  EXPECT_FALSE(checks().isLOC);
  EXPECT_FALSE(checks().isSC);
  EXPECT_TRUE(logContains("course name check failed: HTTP 503"));
  EXPECT_TRUE(logContains("code check failed: HTTP 503"));
  frames(2 * kSecond);
  EXPECT_FALSE(active("Canvas/Checking"));
}

// The code check reads the typed code's entry, never the index, so a free code
// passes whatever else the index holds, an empty index included.
TEST_F(DuplicateCheckTest, TheCodeCheckReadsOnlyTheTypedCodesEntry) {
  boot({{"pacakge", {{"pk1", {{"loc_name", "a"}}}}}});
  checkCode("fresh");
  frames(kAnswered);
  EXPECT_TRUE(checks().isSC);
  EXPECT_EQ(db->readPaths().back(), (std::vector<std::string>{"secret_code", "fresh"}));

  // Edited while its read was out: the code shown then is read, and decides.
  boot(taken());
  db->hold(true);
  checkCode("fresh");
  frames(kAnswered);
  type("Canvas/Code", "abc");
  db->hold(false);
  frames(3);
  EXPECT_FALSE(checks().isSC);
  EXPECT_TRUE(active("Canvas/Taken"));
  EXPECT_EQ(db->readPaths().back(), (std::vector<std::string>{"secret_code", "abc"}));

  // A text that cannot be a key is refused without a request.
  const int before = db->reads();
  checkCode("a/b");
  frames(kAnswered);
  EXPECT_EQ(db->reads(), before);
  EXPECT_TRUE(active("Canvas/Unusable"));  // unusable, not taken
  EXPECT_FALSE(active("Canvas/Taken"));
  EXPECT_EQ(db->indexReads(), 0);
}

TEST_F(DuplicateCheckTest, TheCodeCheckLogsHowManyEntriesButNeverTheCodes) {
  boot(taken());
  checkCode("fresh");
  checkPackage("pk9");
  frames(kAnswered);
  EXPECT_TRUE(logHas("0"));  // the typed code's entry: not there
  for (const char* code : {"night7", "abc", "Zed"}) EXPECT_FALSE(logContains(code)) << code;
  EXPECT_TRUE(logHas("pk1"));
  EXPECT_TRUE(logHas("pk2"));
  EXPECT_TRUE(db->writes().empty());
}

}  // namespace
}  // namespace horror::test
