// The team's reports: a whole run of the game's scenes against an in-memory database,
// with the writes it makes counted, refused writes, and the operator's message.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "course/CourseSeed.h"
#include "platform/components/ui/Text.h"
#include "platform/script/Script.h"
#include "platform/simulated/SimulatedArTracker.h"
#include "platform/simulated/SimulatedQrReader.h"
#include "progress/TeamReporter.h"
#include "progress/TeamRun.h"
#include "support/FakeDatabase.h"
#include "support/TestEngine.h"

namespace horror::test {
namespace {

// Waits for the database once per frame, as the game's host does on the virtual clock.
class Settle : public System {
 public:
  explicit Settle(std::shared_ptr<FakeDatabase> db) : db_(std::move(db)) {}
  void sample(Engine&) override { db_->drain(); }

 private:
  std::shared_ptr<FakeDatabase> db_;
};

class GameHost : public ScriptHost {
 public:
  explicit GameHost(json tree = json()) {
    std::string error;
    if (tree.is_null()) tree = *CourseSeed::load(CourseSeed::defaultFile(), "http://127.0.0.1:9/", error);
    db = std::make_shared<FakeDatabase>(tree);
    e = makeEngine({std::string(HORROR_SOURCE_DIR) + "/scenes"});
    e->provide(std::make_shared<Database>(db));
    e->addSystem(std::make_shared<Settle>(db));
    installSimulatedArTracker(*e);
    installSimulatedQrReader(*e);
    EXPECT_TRUE(e->loadSceneNow("01.Title"));
  }
  Engine& engine() override { return *e; }
  void restart() override { ADD_FAILURE() << "no restart here"; }
  void play(const std::string& text) {
    auto parsed = parseScript(text, "inline");
    ASSERT_TRUE(std::holds_alternative<Script>(parsed));
    auto failure = runScript(std::get<Script>(parsed), *this);
    ASSERT_FALSE(failure) << *failure;
  }
  void playFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    play(s.str());
  }
  void seconds(double s) { steps(*e, static_cast<int>(s * 60)); }
  // The team node writes, in issue order.
  std::vector<json> teamWrites() {
    std::vector<json> out;
    for (auto& w : db->writes())
      if (!w.path.empty() && w.path[0] == "teams") out.push_back(json::parse(w.value));
    return out;
  }
  std::shared_ptr<FakeDatabase> db;
  std::unique_ptr<Engine> e;
};

constexpr const char* kOpenCourse = R"(
expect scene 01.Title
type Canvas/Code "tarem37"
tap Canvas/Confirm
wait 2
expect scene 00.GPS
)";

TEST(TeamReports, AWholeRunWritesChangesAtMostOncePerTenSecondsAndRepeatsOnlyAtTheHeartbeat) {
  GameHost h;
  h.playFile(std::string(HORROR_TEST_DIR) + "/e2e/game/whole_run.script");
  h.play("expect active Canvas/Summary false\nadvance\nadvance\nexpect active Canvas/Summary true\nexpect active Canvas/End true\nframes 1\n");
  // The ending's summary: each mission as played, then the total.
  const std::string summary = h.e->find("Canvas/Summary")->getComponent<Text>()->text;
  EXPECT_EQ(summary.rfind("1. 넌센스 미션  ", 0), 0u) << summary;
  EXPECT_NE(summary.find("\n5. 최종 미션  "), std::string::npos) << summary;
  EXPECT_EQ(summary.find("미완료"), std::string::npos) << summary;
  EXPECT_NE(summary.find("\n합계 700P · 남은 하트 3 · "), std::string::npos) << summary;
  h.seconds(TeamReporter::kWriteInterval + 1);  // the last change goes out at the next interval

  auto writes = h.teamWrites();
  ASSERT_GE(writes.size(), 5u);
  const std::string teamId = h.e->store().getString("teamId");
  for (auto& w : h.db->writes()) {
    if (w.path[0] == "teams") {
      EXPECT_EQ(w.path, (std::vector<std::string>{"teams", "tarem_in", teamId}));
    }
  }
  for (std::size_t i = 1; i < writes.size(); ++i) {
    EXPECT_GE(writes[i]["updated"].get<std::int64_t>() - writes[i - 1]["updated"].get<std::int64_t>(), 10000) << i;
    json a = writes[i - 1], b = writes[i];
    a.erase("updated");
    b.erase("updated");
    if (writes[i]["updated"].get<std::int64_t>() - writes[i - 1]["updated"].get<std::int64_t>() <
        static_cast<std::int64_t>(TeamReporter::kHeartbeat * 1000)) {
      EXPECT_NE(a, b) << "write " << i << " repeats the one before, sooner than the heartbeat";
    }
  }
  const json& last = writes.back();
  EXPECT_EQ(last["stage"], 5);
  EXPECT_EQ(last["score"], 700);
  EXPECT_EQ(last["lives"], 3);
  EXPECT_EQ(last["order"], "1,2,3,4,5");
  EXPECT_EQ(last["scene"], "05.Ending");
  EXPECT_EQ(last["name"], TeamReporter::defaultName(teamId));
  EXPECT_TRUE(last.contains("finish"));
  EXPECT_FALSE(last.contains("fix"));  // the script never gave a position
  int points = 0;
  for (int m = 1; m <= 5; ++m) {
    const json& x = last["missions"]["m" + std::to_string(m)];
    EXPECT_TRUE(x["done"].get<bool>()) << m;
    EXPECT_GT(x["seconds"].get<double>(), 0) << m;
    points += x["points"].get<int>();
  }
  EXPECT_EQ(points, 700);
  // Nothing secret goes out: neither the code nor the master key. Each report is of the
  // form the course server takes, and carries the team's write secret beside it.
  const std::string secret = h.e->store().getString(TeamReporter::kSecretKey);
  EXPECT_TRUE(TeamReport::isSecret(secret));
  for (auto& w : writes) {
    EXPECT_EQ(w.dump().find("tarem37"), std::string::npos);
    EXPECT_EQ(w.dump().find(secret), std::string::npos);
    EXPECT_EQ(TeamReport::check(w, 700), std::nullopt) << w.dump();
  }
  EXPECT_EQ(h.db->secrets(), std::vector<std::string>(writes.size(), secret));
}

TEST(TeamReports, RefusedWritesAreLoggedOnceRetriedAndNeverStopPlay) {
  GameHost h;
  h.db->failWritesBelow({"teams"});
  h.play(kOpenCourse);
  h.seconds(35);  // nothing changes meanwhile: only the retries write
  EXPECT_GE(h.teamWrites().size(), 3u);
  EXPECT_LE(h.teamWrites().size(), 5u);
  int failures = 0;
  for (auto& l : h.e->log().captured())
    if (l.rfind("team report not written: permission denied", 0) == 0) ++failures;
  EXPECT_EQ(failures, 1);
  h.play("tap Canvas/ARButton\nframes 1\nexpect scene 00.AR\n");  // play goes on
}

TEST(TeamReports, HeldWritesNeverHoldTheGame) {
  GameHost h;
  h.play(kOpenCourse);
  h.db->hold(true);  // the database takes the writes and never answers
  h.seconds(25);
  h.play("tap Canvas/ARButton\nframes 1\nexpect scene 00.AR\n");
  h.db->hold(false);
}

TEST(TeamReports, OperatorMessagesShowOnceWhileUnexpiredAndOnlyToTheirTeam) {
  GameHost h;
  h.play(kOpenCourse);
  h.play("tap Canvas/ARButton\nframes 1\nexpect scene 00.AR\n");
  const std::string me = h.e->store().getString("teamId");
  // The server's clock is "now"; the phone's own clock plays no part when it is given.
  const json notices = {{"now", 5000000},
                        {"messages",
                         {{"n1", {{"text", "<b>10분 뒤</b> 본부로"}, {"time", 2}, {"expires", 6000000}}},
                          {"n0", {{"text", "먼저 보낸 것"}, {"time", 1}, {"expires", 6000000}, {"to", me}}},
                          {"old", {{"text", "지난 메시지"}, {"time", 0}, {"expires", 4999999}}},
                          {"other", {{"text", "다른 팀에게"}, {"time", 3}, {"expires", 6000000}, {"to", "-Other"}}},
                          {"bare", {{"text", "유효 시간 없음"}, {"time", 4}}}}}};
  h.db->write({"notices", "tarem_in"}, notices, [](const DbWrite&) {});
  h.seconds(TeamReporter::kNoticeInterval + 1);
  h.play(R"(
expect active Team/Notice true
expect text Team/Notice/Message "먼저 보낸 것"
tap Team/Notice/Close
frames 2
expect active Team/Notice true
expect text Team/Notice/Message "<b>10분 뒤</b> 본부로"
tap Team/Notice/Close
)");
  EXPECT_FALSE(h.e->findAny("Team/Notice/Message")->getComponent<Text>()->richText);
  h.seconds(2 * TeamReporter::kNoticeInterval);
  h.play("expect active Team/Notice false\n");  // shown once each; the others never
  EXPECT_EQ(h.e->store().getString("noticeSeen"), "n0,n1");

  // The end of the event: shown once, and no report goes out after it.
  json ended = notices;
  ended["event"] = {{"state", "ended"}, {"time", 7}};
  h.db->write({"notices", "tarem_in"}, ended, [](const DbWrite&) {});
  h.seconds(TeamReporter::kNoticeInterval + 1);
  h.play(std::string("expect active Team/Notice true\nexpect text Team/Notice/Message \"") + TeamReporter::kEndedText +
         "\"\ntap Team/Notice/Close\n");
  const auto writes = h.teamWrites().size();
  h.seconds(2 * TeamReporter::kHeartbeat);
  EXPECT_EQ(h.teamWrites().size(), writes);
  h.play("expect active Team/Notice false\n");
}

TEST(TeamReports, AStandingTeamStillReportsAtTheHeartbeat) {
  GameHost h;
  h.play(kOpenCourse);
  h.seconds(TeamReporter::kWriteInterval + 1);
  const auto before = h.teamWrites().size();
  h.seconds(3 * TeamReporter::kHeartbeat + 1);  // nothing changes on the phone
  const auto writes = h.teamWrites();
  EXPECT_GE(writes.size() - before, 3u);
  EXPECT_LE(writes.size() - before, 4u);
  for (std::size_t i = before + 1; i < writes.size(); ++i)
    EXPECT_LE(writes[i]["updated"].get<std::int64_t>() - writes[i - 1]["updated"].get<std::int64_t>(),
              static_cast<std::int64_t>(TeamReporter::kHeartbeat * 1000) + 100);
}

TEST(TeamNames, AreCleanedAndDefaultToANumberFromTheId) {
  const struct {
    const char* typed;
    const char* stored;
  } cases[] = {{"  유령  사냥꾼 ", "유령 사냥꾼"},
               {"<script>alert(1)</script>", "<script>alert(1)</script>"},  // text, shown as written
               {"a\tb\nc", "a b c"},
               {"\xff\xfe", ""},
               {"", ""}};
  for (auto& c : cases) EXPECT_EQ(TeamReporter::cleanName(c.typed), c.stored) << c.typed;
  std::string longName;
  for (int i = 0; i < 40; ++i) longName += "팀";  // 3 bytes each
  auto cut = TeamReporter::cleanName(longName);
  EXPECT_EQ(cut.size(), TeamReporter::kNameBytes);
  EXPECT_EQ(TeamReporter::defaultName("-Push000000000000001").rfind("팀 ", 0), 0u);
  EXPECT_EQ(TeamReporter::defaultName("-Push000000000000001"), TeamReporter::defaultName("-Push000000000000001"));
  EXPECT_NE(TeamReporter::defaultName("-Push000000000000001"), TeamReporter::defaultName("-Push000000000000002"));
  EXPECT_EQ(TeamReporter::defaultName(""), "");
}

TEST(TeamRun, AttributesScoreHeartsAndTimeToTheMissionPlayed) {
  TeamRun r;
  TeamRun::State s{"c1", 0, {3, 1, 4, 2, 5}, 0, 3, 0};
  EXPECT_TRUE(r.observe(s, 1000));
  EXPECT_FALSE(r.observe(s, 2000));  // nothing changed
  s.missionOfScene = 3;
  s.life = 2, s.score = -10;  // a hit in mission 3's scene
  EXPECT_TRUE(r.observe(s, 5000));
  s.stage = 1;  // cleared: the stage advances before the points are claimed
  EXPECT_TRUE(r.observe(s, 61000));
  s.score = 90;
  r.observe(s, 62000);
  EXPECT_EQ(r.mission(3).points, 90);  // net: the hit's 10 points off the 100 claimed
  EXPECT_EQ(r.mission(3).hearts, 1);
  // Stage 1 (mission 1): its last heart goes, the roulette opens and takes the 10 points
  // there, the lives come back, and the mission is finished later in its scene.
  s.missionOfScene = 1;
  s.life = 1, s.score = 80;
  r.observe(s, 62500);
  s.missionOfScene = 0;  // the roulette
  s.life = 0, s.score = 70;
  r.observe(s, 62600);
  s.life = 2;
  r.observe(s, 62700);
  EXPECT_EQ(r.mission(1).points, -20);
  EXPECT_EQ(r.mission(1).hearts, 2);
  EXPECT_DOUBLE_EQ(r.mission(3).seconds, 60.0);
  EXPECT_TRUE(r.mission(3).done);
  EXPECT_FALSE(r.mission(1).done);
  EXPECT_EQ(r.finishMs(), 0);

  TeamRun back = TeamRun::parse(r.text());  // what a restarted app reads
  EXPECT_EQ(back.text(), r.text());
  s.missionOfScene = 1;
  s.score = 170;
  back.observe(s, 90000);
  s.stage = 5;
  EXPECT_TRUE(back.observe(s, 100000));
  EXPECT_EQ(back.finishMs(), 100000);
  int rows = 0;
  for (int m = 1; m <= 5; ++m) rows += back.mission(m).points;
  EXPECT_EQ(rows, s.score);  // the ending's rows add up to the total
  EXPECT_DOUBLE_EQ(back.mission(1).seconds, 39.0);  // stage 1 began when stage 0 was cleared, at 61 s
  EXPECT_TRUE(back.mission(5).done);

  s.course = "c2";  // another course: a new record
  EXPECT_TRUE(back.observe(s, 200000));
  EXPECT_EQ(back.startMs(), 200000);
  EXPECT_FALSE(back.mission(3).done);
  EXPECT_EQ(TeamRun::parse("not json").course(), "");
}

}  // namespace
}  // namespace horror::test
