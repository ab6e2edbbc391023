/*
 * Runs the course download on a simulated title scene: a code is confirmed, frames are stepped
 * until a state is reached, and the outcome is read from the course object, SaveManager, the
 * key-value store and the captured log. A typed code that succeeds leads to its course, five
 * mission reads and the scene 00.GPS; a failure leaves the title up and the code unsaved. The
 * first two tests cover the record parsing beneath this. Booting keeps a store that is already
 * set, so clearing it gives a blank phone and filling it first imitates a resumed start.
 */
#include <set>

#include "course/MissionRecord.h"
#include "course/OfflineCourse.h"
#include "course/RecordMap.h"
#include "platform/components/flowchart/Flowchart.h"
#include "platform/core/OfflineDatabase.h"
#include "support/TitleFixture.h"

namespace horror::test {

// A JSON object keeps its own keys and the key argument is dropped, while a lone value becomes one
// pair under that key. Values turn into text on the way: 19 under "age" gives "19". Null and empty
// text both give an empty map, so a caller cannot tell them apart.
TEST(RecordMapTest, ReadingConvention) {
  struct Case {
    const char* name;
    std::string key;
    json value;
    std::map<std::string, std::string> want;
  };
  const Case cases[] = {
      {"map", "owner", {{"isSkip", "true"}, {"age", 19}}, {{"isSkip", "true"}, {"age", "19"}}},
      {"single pair", "isSkip", "true", {{"isSkip", "true"}}},
      {"number as text", "point2", 300, {{"point2", "300"}}},
      {"boolean as text", "isImage3", true, {{"isImage3", "true"}}},
      {"decimal as text", "lat1", 37.1, {{"lat1", "37.1"}}},
      {"nothing stored", "owner", nullptr, {}},
      {"empty text", "owner", "", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RecordMap::fromJson(c.key, c.value).values(), c.want) << c.name;
}

// MissionRecord::read returns an error text, or nothing on success, so ASSERT_FALSE below means
// that the read worked. The mission number picks the keys: 2 reads "point2" and "lat2".
TEST(RecordMapTest, MissionReadNeedsEveryKeyAndNumbers) {
  json node = SampleCourse::course("b/", "-o", true)["set"]["Mission 2"];
  MissionData d;
  ASSERT_FALSE(MissionRecord::read(2, RecordMap::fromJson("Mission 2", node), d));
  EXPECT_EQ(d.point, 300);
  EXPECT_DOUBLE_EQ(d.lat, 37.106846);
  EXPECT_EQ(d.spellImage1, "b/" + std::string(SampleCourse::kPictureA));
  EXPECT_EQ(d.spellDes3, "벤치에 걸린");

  struct Case {
    const char* key;
    json value;  // null: the key is removed
    const char* named;
  };
  // "3OO" ends in two letters O and "127,09" has a comma. Parsing that stopped at the first bad
  // character would accept them as 3 and 127, so these cases require the whole text to be a
  // number.
  const Case broken[] = {{"lat2", nullptr, "lat2"},
                         {"spell01_Image_loc2", nullptr, "spell01_Image_loc2"},
                         {"point2", "3OO", "point2"},
                         {"lon2", "127,09", "lon2"},
                         {"lat2", "", "lat2"}};
  for (const auto& c : broken) {
    // Work on a copy, so that a case carries its own fault only and the error can name no key
    // broken earlier.
    json n = node;
    if (c.value.is_null()) n.erase(c.key);
    else n[c.key] = c.value;
    auto err = MissionRecord::read(2, RecordMap::fromJson("Mission 2", n), d);
    ASSERT_TRUE(err) << c.key;
    EXPECT_NE(err->find(c.named), std::string::npos) << *err;
  }
  // Numbers stored as JSON numbers read like their text.
  json n = node;
  n["point2"] = 300;
  n["lat2"] = 37.5;
  ASSERT_FALSE(MissionRecord::read(2, RecordMap::fromJson("Mission 2", n), d));
  EXPECT_EQ(d.point, 300);
  EXPECT_DOUBLE_EQ(d.lat, 37.5);
}

using CourseDownloadTest = TitleFixture;

TEST_F(CourseDownloadTest, FoundCodeFillsTheCourseAndLeavesForNavigation) {
  boot();
  // The operator's record is read without any code being typed; isSkip has its value once isOwner
  // is set.
  ASSERT_TRUE(runUntil([&] { return course().isOwner.load(); }));
  EXPECT_EQ(GameManager::instance->isSkip, "true");
  confirm("ABC123");  // typed with capitals: looked up in lower case
  ASSERT_TRUE(runUntil([&] { return engine->activeSceneName() == "00.GPS"; }));
  EXPECT_TRUE(course().isChecked.load());
  // The code's entry holds this key, and the course is stored under it in "pacakge".
  EXPECT_EQ(course().codeLocation, "pk");
  SaveManager& sm = *SaveManager::instance;
  EXPECT_EQ(sm.point2, 300);
  EXPECT_DOUBLE_EQ(sm.lat5, 37.1071769);
  EXPECT_EQ(sm.endTag3, "뒤편 녹색 구령대 근처");
  // Only the last slot is compared with a fixed mission number. The other slots are checked
  // against the store further down, whatever order they hold.
  EXPECT_EQ(sm.stages[4], 5);
  EXPECT_EQ(store->getString("secret_code"), "abc123");
  EXPECT_EQ(store->getString("secretcode"), "abc123");
  EXPECT_EQ(store->getString("isFirstGame"), "false");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(store->getInt("stages[" + std::to_string(i) + "]"), sm.stages[i]);
  EXPECT_TRUE(logHas("COP"));
  EXPECT_TRUE(logHas("1"));  // the code's entry was there; the codes are not logged
  for (const char* secret : {"abc123", "zzz-other", "Capital"}) EXPECT_FALSE(logContains(secret)) << secret;
  // The title scene has been left, so the indicator may no longer exist. The first lookup guards
  // the second against null; a missing indicator passes like a hidden one.
  EXPECT_FALSE(engine->findAny("Canvas/Loading") && engine->findAny("Canvas/Loading")->activeSelf());
}

// The network database as the app has it (Host): answers kept in the store, pumped each frame.
class OfflinePumpSystem : public System {
 public:
  explicit OfflinePumpSystem(std::shared_ptr<OfflineDatabase> db) : db_(std::move(db)) {}
  void sample(Engine& e) override { db_->pump(e.clock().time()); }

 private:
  // Shared with the test, which also calls the database directly to write a report and count the
  // queue.
  std::shared_ptr<OfflineDatabase> db_;
};

// Three runs share one store and one fake network: a download online, a resumed start offline,
// then a reset with a report still queued. Engine and OfflineDatabase are rebuilt in between, so
// whatever survives must have come through the store.
TEST_F(CourseDownloadTest, ADownloadedCourseOpensAgainWithoutANetwork) {
  auto net = std::make_shared<FakeDatabase>(sampleTree());
  std::shared_ptr<OfflineDatabase> offline;
  auto bootOffline = [&] {
    offline = std::make_shared<OfflineDatabase>(net, &OfflineCourse::keep);
    // The database needs its store before the title boots, so the first call creates the store
    // here. Later calls reuse it, which is how the kept answers reach the next run.
    offline->attach(store ? store : (store = std::make_shared<CountingStore>()), std::make_shared<Log>());
    bootOn(offline);
    // The same object answers reads and reports the network state, so the two cannot disagree.
    engine->provide<NetworkState>(offline);
    engine->addSystem(std::make_shared<OfflinePumpSystem>(offline));
  };
  bootOffline();
  ASSERT_TRUE(runUntil([&] { return course().isOwner.load(); }));
  confirm("abc123");
  ASSERT_TRUE(runUntil([&] { return engine->activeSceneName() == "00.GPS"; }));
  frames(2);  // the answers are kept at the next frames
  // Of the operator's record only the skip flag stays on the phone.
  EXPECT_EQ(store->getString("netRead/owner"), R"({"isSkip":"true"})");

  // The app opens again where there is no network: the run resumes on the kept course.
  engine.reset();
  net->unreachable(true);
  const int readsBefore = net->reads();
  bootOffline();
  // Waiting for either outcome lets a failed resume stop at "Error Out" and be reported by the
  // next check, instead of using up the whole wait.
  ASSERT_TRUE(runUntil([&] { return course().isChecked.load() || logHas("Error Out"); }));
  EXPECT_TRUE(course().isChecked.load());
  EXPECT_GT(net->reads(), readsBefore);  // it asked the network first
  EXPECT_EQ(course().codeLocation, "pk");
  EXPECT_EQ(SaveManager::instance->point2, 300);
  EXPECT_EQ(SaveManager::instance->endTag3, "뒤편 녹색 구령대 근처");

  // A reset made there drops the kept course but not the team's reports still to go.
  offline->write({"teams", "pk", "t"}, "report", {});
  frames(2);
  ASSERT_EQ(offline->queuedWrites(), 1u);
  GameManager::instance->ResetDate();
  EXPECT_EQ(store->getString("netRead/pacakge/pk/set/Mission 2"), "");
  EXPECT_EQ(store->getString("netRead/owner"), "");
  engine.reset();  // the app goes before another frame
  net->unreachable(false);
  // A new instance on the same store has nothing in memory, so a count of 1 shows that the queued
  // report was stored. No frame runs before the count, although the network is back.
  offline = std::make_shared<OfflineDatabase>(net, &OfflineCourse::keep);
  offline->attach(store, std::make_shared<Log>());
  EXPECT_EQ(offline->queuedWrites(), 1u);
}

// Typed text is lower-cased before the lookup, so "Capital" is looked up as "capital" and an entry
// spelled with the capital cannot match.
TEST_F(CourseDownloadTest, CodeNotFoundEmptiesTheField) {
  for (const char* code : {"nope", "", "Capital"}) {
    // Without a fresh store, values saved in one round could hide or cause a failure in the next.
    store = nullptr;
    boot();
    confirm(code);
    ASSERT_TRUE(settle()) << code;
    frames(2);
    EXPECT_FALSE(course().isChecked.load()) << code;
    // isCode is set although the code was not found, so it must not be read as success; isChecked
    // is the flag that tells.
    EXPECT_TRUE(course().isCode.load()) << code;
    EXPECT_TRUE(logHas("Error Happened")) << code;
    EXPECT_TRUE(logHas("isError Entered")) << code;
    EXPECT_TRUE(logHas("Error Out")) << code;
    EXPECT_EQ(store->getString("secret_code"), "") << code;
    // Mission numbers run from 1 to 5, so 0 means that no play order was saved.
    EXPECT_EQ(store->getInt("stages[0]"), 0) << code;
    EXPECT_EQ(engine->activeSceneName(), "01.Title");
    EXPECT_FALSE(engine->findAny("Canvas/Loading")->activeSelf());
  }
}

// Faults come in two kinds: breakTree damages the data before the boot, and failBelow makes reads
// under a path fail. Wherever the download breaks off, the end state must be the same: empty
// field, hidden indicator, no saved code, title still active.
TEST_F(CourseDownloadTest, EveryBrokenDownloadEndsAsFailed) {
  struct Case {
    const char* name;
    std::function<void(json&)> breakTree;
    const char* failBelow;
    const char* logNames;  // part of the log line that names the cause
  };
  const Case cases[] = {
      {"mission node missing", [](json& t) { t["pacakge"]["pk"]["set"].erase("Mission 3"); }, nullptr,
       "Mission 3: no mission node"},
      {"mission key missing", [](json& t) { t["pacakge"]["pk"]["set"]["Mission 4"].erase("lat4"); }, nullptr,
       "\"lat4\""},
      {"point not a number", [](json& t) { t["pacakge"]["pk"]["set"]["Mission 2"]["point2"] = "many"; }, nullptr,
       "\"point2\""},
      {"latitude not a number", [](json& t) { t["pacakge"]["pk"]["set"]["Mission 1"]["lat1"] = "north"; }, nullptr,
       "\"lat1\""},
      {"picture flags missing", [](json& t) { t["pacakge"]["pk"]["set"]["Mission 5"].erase("isImage5"); }, nullptr,
       "\"isImage5\""},
      {"owner without isSkip", [](json& t) { t["owner"].erase("isSkip"); }, nullptr, "isSkip"},
      {"no owner record", [](json& t) { t.erase("owner"); }, nullptr, "no owner record"},
      {"code pointing at no course", [](json& t) { t["pacakge"].erase("pk"); }, nullptr, "no mission node"},
      {"mission read errors", [](json&) {}, "pacakge/pk/set/Mission 2", "HTTP 503"},
      {"code index read errors", [](json&) {}, "secret_code", "HTTP 503"},
      {"owner read errors", [](json&) {}, "owner", "HTTP 503"},
  };
  for (const auto& c : cases) {
    store = nullptr;
    json tree = sampleTree();
    c.breakTree(tree);
    boot(tree);
    // Set after the boot, which sets up the database for this round.
    if (c.failBelow) db->failBelow(c.failBelow);
    confirm("abc123");
    ASSERT_TRUE(settle()) << c.name;
    EXPECT_EQ(field().text, "") << c.name;
    EXPECT_FALSE(course().isChecked.load()) << c.name;
    EXPECT_TRUE(logContains(c.logNames)) << c.name;
    EXPECT_TRUE(logHas("Error Out")) << c.name;
    // In the mission cases the code itself was found, yet it is not stored. A later start
    // therefore finds no code to resume with.
    EXPECT_EQ(store->getString("secret_code"), "") << c.name;
    EXPECT_FALSE(engine->findAny("Canvas/Loading")->activeSelf()) << c.name;
    EXPECT_EQ(engine->activeSceneName(), "01.Title") << c.name;
  }
}

TEST_F(CourseDownloadTest, OwnerReadIsRetriedByTheNextDownload) {
  // A database without an owner record: the first download fails, then the record appears.
  json tree = sampleTree();
  tree.erase("owner");
  boot(tree);
  confirm("abc123");
  ASSERT_TRUE(settle());
  db->write({"owner"}, SampleCourse::owner(), [](const DbWrite&) {});
  // Completes the write before the second confirm, so that the new download finds the owner
  // record.
  db->drain();
  // The scene is not booted again, so the second owner read has to come from the download itself.
  confirm("abc123");
  ASSERT_TRUE(runUntil([&] { return engine->activeSceneName() == "00.GPS"; }));
}

TEST_F(CourseDownloadTest, ASecondConfirmDuringADownloadIsIgnored) {
  boot();
  ASSERT_TRUE(runUntil([&] { return course().isOwner.load(); }));
  // Held answers keep the first download unfinished while the second confirm and the direct call
  // arrive. They cover both ways in: the input field and CallOutput.
  db->hold(true);
  confirm("abc123");
  frames(3);
  confirm("abc123");
  course().CallOutput("abc123");
  db->hold(false);
  ASSERT_TRUE(runUntil([&] { return engine->activeSceneName() == "00.GPS"; }));
  auto lines = engine->log().captured();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "COP"), 1);
  // A repeated download would read the code's entry and the missions again: 7 + 6 = 13.
  EXPECT_EQ(db->reads(), 1 + 1 + 5);  // owner, the code's entry, five missions
}

// The code index lists every course's code: a download reads the typed code's own
// entry, and a code that cannot be a key is not found without any request.
TEST_F(CourseDownloadTest, ReadsOnlyTheCodesOwnEntry) {
  boot();
  ASSERT_TRUE(runUntil([&] { return course().isOwner.load(); }));
  for (const char* unusable : {"", "a/b", "../x", "a.b", "x#"}) {
    // Earlier rounds log the same lines; without clearing them, a code that logged nothing would
    // still pass.
    engine->log().clearCapture();
    const int before = db->reads();
    confirm(unusable);
    ASSERT_TRUE(settle()) << unusable;
    EXPECT_EQ(db->reads(), before) << unusable;
    EXPECT_TRUE(logHas("Error Happened")) << unusable;
    EXPECT_FALSE(course().isChecked.load()) << unusable;
    EXPECT_EQ(field().text, "") << unusable;
  }
  confirm("abc123");
  ASSERT_TRUE(runUntil([&] { return engine->activeSceneName() == "00.GPS"; }));
  auto paths = db->readPaths();
  ASSERT_EQ(paths.size(), 7u);  // owner, the code's entry, five missions
  // Index 0 is the owner read made before any code was typed, so index 1 is the first read of the
  // one usable code. The total of 7 also shows that the rejected codes caused no further owner
  // read.
  EXPECT_EQ(paths[1], (std::vector<std::string>{"secret_code", "abc123"}));
  EXPECT_EQ(db->indexReads(), 0);
}

TEST_F(CourseDownloadTest, AnOutstandingReadKeepsTheIndicatorUp) {
  boot();
  ASSERT_TRUE(runUntil([&] { return course().isOwner.load(); }));
  db->hold(true);
  confirm("abc123");
  // A long wait with no answer must neither end the download nor hide the indicator; only the
  // answers released below finish it.
  frames(120);
  EXPECT_TRUE(course().isChecking.load());
  EXPECT_TRUE(engine->findAny("Canvas/Loading")->activeSelf());
  db->hold(false);
  ASSERT_TRUE(runUntil([&] { return course().isChecked.load(); }));
}

TEST_F(CourseDownloadTest, ResumedStartDownloadsAgainAndRunsTitleAfterTheFifthMission) {
  // The store is filled before the boot with what an earlier run would have saved. No code is
  // typed in this test: the download starts from the saved secret_code.
  store = std::make_shared<CountingStore>();
  store->setString("isFirstGame", "false");
  store->setString("secret_code", "abc123");
  store->setInt("life", 2);
  store->setInt("score", 250);
  // Deliberately not ascending, so a play order reset to 1 to 5 would show up in the comparison
  // below.
  const int order[5] = {3, 1, 4, 2, 5};
  for (int i = 0; i < 5; ++i) store->setInt("stages[" + std::to_string(i) + "]", order[i]);
  store->setInt("currentStage", 2);
  store->setString("savedScene", "00.GPS");
  boot();
  frames(1);
  EXPECT_EQ(GameManager::instance->life, 2);
  EXPECT_EQ(GameManager::instance->score, 250);
  auto* fc = engine->find("Flowchart")->getComponent<Flowchart>();
  EXPECT_FALSE(fc->getBooleanVariable("isFirstGame"));
  ASSERT_TRUE(runUntil([&] { return logHas("TITLE SHOWN"); }));
  EXPECT_TRUE(course().isMission05.load());
  SaveManager& sm = *SaveManager::instance;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(sm.stages[i], order[i]);
  EXPECT_EQ(sm.currentStage, 2);
  EXPECT_EQ(sm.tscenes[0], "03.Mugoonghwa");
  EXPECT_EQ(sm.savedScene, "00.GPS");
  EXPECT_EQ(db->indexReads(), 0);
}

TEST_F(CourseDownloadTest, ResumedStartWithAStaleCodeLeavesTheTitle) {
  store = std::make_shared<CountingStore>();
  store->setString("isFirstGame", "false");
  store->setString("secret_code", "gone");
  boot();
  ASSERT_TRUE(runUntil([&] { return course().isCode.load() && downloadEnded(); }));
  // Leaves time for a title that would appear late, since checking at once could miss it.
  frames(30);
  EXPECT_FALSE(logHas("TITLE SHOWN"));
  EXPECT_FALSE(logContains("gone"));
  EXPECT_EQ(engine->activeSceneName(), "01.Title");
  EXPECT_EQ(db->indexReads(), 0);
}

}  // namespace horror::test

namespace horror::test {

TEST_F(CourseDownloadTest, SampleWritersWriteTheOwnerAndTheChosenCourse) {
  json tree = sampleTree();
  // Starts from the opposite value, so that "true" afterwards can only come from the write.
  tree["owner"]["isSkip"] = "false";
  boot(tree);
  frames(1);
  course().AdminInput();  // no operator code looked up yet: only the owner record
  db->drain();
  EXPECT_EQ(db->tree()["owner"]["isSkip"], "true");
  // adminSession is the key the course is written under. While it is empty no course may be
  // written, or one would land under an empty key.
  EXPECT_FALSE(db->tree()["pacakge"].contains(""));
  course().adminSession = "pk2";
  course().AdminInput();
  db->drain();
  json written = db->tree()["pacakge"]["pk2"];
  // The id is taken from the written course because it is not known beforehand; only its length,
  // 20, is checked.
  json want = SampleCourse::course("/", written["onwwner_id"], false);  // no image base set
  EXPECT_EQ(written, want);  // no picture flags: a course that never had them stays undownloadable
  EXPECT_EQ(written["onwwner_id"].get<std::string>().size(), 20u);
}

}  // namespace horror::test
