/*
 * Runs team reports through TeamWrites against a CourseServer in the same process, with no port
 * opened. The fixture seeds course c1, attaches the writer, then sends each report through
 * respond() and waits for its answer; what was stored is read back with the operator's token. Time
 * is the fixture's own clock, which stands still until a test moves it, so the limits on how often
 * a team or an address may write are reached without sleeping.
 */
#include <gtest/gtest.h>

#include <future>

#include "platform/backends/server/TeamWrites.h"
#include "platform/services/TeamReport.h"

namespace horror::test {
namespace {

using nlohmann::json;
constexpr const char* kTeam = "-NxTeam0000000000001";
constexpr const char* kOther = "-NxTeam0000000000002";
// One secret claims an id and the other tries to write under it. Both are 64 characters long; the
// five of "short" are refused further down.
const std::string kSecret(64, 'a'), kForger(64, 'b');

// Accepted as it stands, so a case that changes one key is refused for that key alone. Scores
// passed in must stay within the course's 500 points to get past the form check.
json report(int score = 100) {
  return {{"name", "팀 101"}, {"stage", 1},  {"order", "2,1,3,4,5"}, {"score", score},
          {"lives", 3},       {"scene", "00.GPS"}, {"start", 1700000000000}, {"updated", 1700000005000},
          {"fix", {{"lat", 37.5}, {"lon", 127.0}, {"accuracy", 8}, {"time", 1700000004000}}},
          {"missions", {{"m2", {{"points", 100}, {"hearts", 0}, {"seconds", 61.5}, {"done", true}}}}}};
}

class TeamWritesTest : public ::testing::Test {
 protected:
  void SetUp() override { open(TeamWrites::Limits{}); }
  // Replaces both the server and the writer, so a test that calls it again starts from a tree
  // holding only the course. The clock is not put back.
  void open(TeamWrites::Limits limits, TeamWrites::Hooks hooks = TeamWrites::Hooks{}) {
    server = std::make_unique<CourseServer>(CourseServer::Config{.token = "operator-token-0001", .log = [](std::string_view) {}});
    std::string error;
    ASSERT_TRUE(server->load(error)) << error;
    // Points are given both as text and as a number: 100 + 300 + 100 makes the 500 that a score is
    // checked against.
    const json course = {{"set", {{"Mission 1", {{"point1", "100"}}}, {"Mission 2", {{"point2", "300"}}},
                                  {"Mission 3", {{"point3", 100}}}}}};  // 500 points in all
    ASSERT_EQ(server->handle("PUT", "/pacakge/c1.json", {{"auth", "operator-token-0001"}}, course.dump()).status, 200);
    // The clock is read through the fixture at each call, so later() also moves time for a writer
    // that already exists.
    writes = std::make_unique<TeamWrites>(limits, std::move(hooks), [this] { return now; });
    writes->attach(*server);
  }
  ServerResponse put(const std::string& path, const std::string& body, const std::string& secret,
                     const std::string& client = "10.0.0.1") {
    ServerRequest r{"PUT", path, {}, "application/json", body, client};
    r.teamSecret = secret;
    // The answer comes through a callback, which may run on another thread once the write is
    // saved. Waiting on the future covers both cases and keeps the captured promise alive until it
    // is set.
    std::promise<ServerResponse> answer;
    writes->respond(r, [&answer](ServerResponse a) { answer.set_value(std::move(a)); });
    return answer.get_future().get();
  }
  // Writes to course c1 from the default address, so repeated calls count against one address as
  // well as one team.
  ServerResponse put(const json& node, const std::string& secret = kSecret, const std::string& team = kTeam) {
    return put("/teams/c1/" + team + ".json", node.dump(), secret);
  }
  // Gives the JSON text of the node, which is "null" where nothing is stored. The token is needed
  // because team data is closed to other readers.
  std::string stored(const std::string& path) { return server->handle("GET", path, {{"auth", "operator-token-0001"}}, "").body; }
  // Fractions are kept to the millisecond: 2.1 moves the clock by 2100 ms.
  void later(double seconds) { now += std::chrono::milliseconds(static_cast<long>(seconds * 1000)); }

  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
  std::unique_ptr<CourseServer> server;
  // Declared after the server, so at the end of a test it is destroyed first, while the server it
  // is attached to still exists.
  std::unique_ptr<TeamWrites> writes;
};

TEST_F(TeamWritesTest, AReportOutsideTheDocumentedFormIsRefusedAndNothingStored) {
  auto with = [](const char* key, json value) {
    json n = report();
    // A discarded value means "leave this key out". A JSON null could not say that, since it would
    // set the key to null.
    if (value.is_discarded()) n.erase(key);
    else n[key] = std::move(value);
    return n.dump();
  };
  const struct {
    std::string path, body, secret;
    int status;
  } cases[] = {
      {"/teams/c1/" + std::string(kTeam) + ".json", "{}", kSecret, 400},
      {"/teams/c1/" + std::string(kTeam) + ".json", with("score", 99999), kSecret, 400},  // past the course's 500
      {"/teams/c1/" + std::string(kTeam) + ".json", with("stage", 6), kSecret, 400},
      {"/teams/c1/" + std::string(kTeam) + ".json", with("lives", 4), kSecret, 400},
      {"/teams/c1/" + std::string(kTeam) + ".json", with("order", "1,2,3"), kSecret, 400},
      {"/teams/c1/" + std::string(kTeam) + ".json", with("received", 1), kSecret, 400},  // the server's own
      {"/teams/c1/" + std::string(kTeam) + ".json", with("name", "a\nb"), kSecret, 400},
      {"/teams/c1/" + std::string(kTeam) + ".json", with("missions", json{{"m9", 1}}), kSecret, 400},
      {"/teams/c1/" + std::string(kTeam) + ".json", with("fix", json{{"lat", 91}, {"lon", 0}, {"accuracy", 1}, {"time", 1}}), kSecret, 400},
      {"/teams/c1/" + std::string(kTeam) + ".json", with("name", json::value_t::discarded), kSecret, 400},
      {"/teams/c1/" + std::string(kTeam) + ".json", std::string(TeamReport::kMaxBytes + 1, ' '), kSecret, 413},
      {"/teams/c1/" + std::string(kTeam) + ".json", report().dump(), "", 401},
      {"/teams/c1/" + std::string(kTeam) + ".json", report().dump(), "short", 401},
      {"/teams/c1/not-a-push-key.json", report().dump(), kSecret, 400},
      {"/teams/nope/" + std::string(kTeam) + ".json", report().dump(), kSecret, 404},
      {"/teams/c1/a%2Fb.json", report().dump(), kSecret, 400},
  };
  for (const auto& c : cases) {
    // Three seconds between cases keep the limits on frequent writes out of the way: a 429 would
    // hide the status the case is about.
    later(3);
    EXPECT_EQ(put(c.path, c.body, c.secret).status, c.status) << c.path << " " << c.body.substr(0, 80);
  }
  // Neither a report nor a claim on an id may remain after the refusals.
  EXPECT_EQ(stored("/teams.json"), "null");
  EXPECT_EQ(stored("/team_keys.json"), "null");
}

TEST_F(TeamWritesTest, OnlyTheTeamThatClaimedAnIdWritesItAndOnlyTheOperatorReadsIt) {
  ASSERT_EQ(put(report(100)).status, 200);
  const std::string first = stored("/teams/c1/" + std::string(kTeam) + ".json");
  // The digest is kept beside the node, never the secret itself.
  EXPECT_EQ(stored("/team_keys/c1/" + std::string(kTeam) + ".json"), json(TeamWrites::digest(kSecret)).dump());
  EXPECT_EQ(first.find(kSecret), std::string::npos);
  later(3);
  // The form is checked before the owner: an empty object gets 400 even with the wrong secret,
  // while the two well-formed reports get 403.
  for (const auto& forged : {json::object(), report(500), report(0)}) EXPECT_EQ(put(forged, kForger).status, forged.empty() ? 400 : 403);
  EXPECT_EQ(put(report(200), "").status, 401);
  EXPECT_EQ(stored("/teams/c1/" + std::string(kTeam) + ".json"), first);
  // Its own team, at most once per interval.
  EXPECT_EQ(put(report(200)).status, 200);
  EXPECT_EQ(put(report(300)).status, 429);
  later(2.1);
  EXPECT_EQ(put(report(300)).status, 200);
  EXPECT_EQ(json::parse(stored("/teams/c1/" + std::string(kTeam) + "/score.json")), 300);
  // Reads: the operator's only.
  for (const char* path : {"/teams.json", "/teams/c1.json", "/teams/c1/-NxTeam0000000000001/fix.json", "/team_keys.json"})
    EXPECT_EQ(server->handle("GET", path, {}, "").status, 401) << path;
  // A restarted server knows whose ids are whose from the tree.
  writes = std::make_unique<TeamWrites>(TeamWrites::Limits{}, TeamWrites::Hooks{}, [this] { return now; });
  writes->attach(*server);
  later(3);
  EXPECT_EQ(put(report(400), kForger).status, 403);
  EXPECT_EQ(put(report(400)).status, 200);
}

TEST_F(TeamWritesTest, TeamsAddressesAndTeamDataAreBounded) {
  open({.maxTeamsPerCourse = 2, .budgetBytes = 100'000, .addressPerSecond = 1, .addressBurst = 3});
  const char* ids[] = {"-NxTeam0000000000001", "-NxTeam0000000000002", "-NxTeam0000000000003"};
  // Each team writes from its own address, so the third is turned away by the limit of two teams
  // and not by the address limit.
  EXPECT_EQ(put("/teams/c1/" + std::string(ids[0]) + ".json", report().dump(), kSecret, "10.0.0.1").status, 200);
  EXPECT_EQ(put("/teams/c1/" + std::string(ids[1]) + ".json", report().dump(), kForger, "10.0.0.2").status, 200);
  auto third = put("/teams/c1/" + std::string(ids[2]) + ".json", report().dump(), std::string(40, 'c'), "10.0.0.3");
  EXPECT_EQ(third.status, 403);
  EXPECT_NE(third.body.find("2 teams"), std::string::npos) << third.body;
  // One address: a burst of three, then one a second.
  for (int i = 0; i < 2; ++i) put("/teams/c1/" + std::string(ids[0]) + ".json", report().dump(), kSecret, "10.0.0.1");
  EXPECT_EQ(put("/teams/c1/" + std::string(ids[0]) + ".json", report().dump(), kSecret, "10.0.0.1").status, 429);
  later(3);
  EXPECT_EQ(put("/teams/c1/" + std::string(ids[0]) + ".json", report().dump(), kSecret, "10.0.0.1").status, 200);

  // The report is about 270 bytes as compact JSON: one fits in 450, two need about 540. The
  // reopened server has no teams from the steps above.
  open({.budgetBytes = 450});  // room for one report
  EXPECT_EQ(put(report(), kSecret, kTeam).status, 200);
  EXPECT_EQ(put(report(), kForger, kOther).status, 413);
  EXPECT_EQ(stored("/teams/c1/" + std::string(kOther) + ".json"), "null");
}

TEST_F(TeamWritesTest, TheDeploymentMayRefuseAWriteOrStampItsOwnFields) {
  bool closed = true;
  TeamWrites::Hooks hooks;
  // The flag is captured by reference, so changing it later reaches the copy of the hooks the
  // writer already holds. An empty optional lets the write go on.
  hooks.admit = [&closed](const TeamWrites::Write&) -> std::optional<TeamWrites::Refusal> {
    if (closed) return TeamWrites::Refusal{409, "the event is not running"};
    return std::nullopt;
  };
  // A phone that sends "received" itself is refused, so the stored 42 can only come from this
  // hook.
  hooks.stamp = [](TeamWrites::Write& w) { w.node["received"] = 42; };
  open(TeamWrites::Limits{}, hooks);
  EXPECT_EQ(put(report()).status, 409);
  EXPECT_EQ(stored("/teams.json"), "null");
  closed = false;
  later(3);
  EXPECT_EQ(put(report()).status, 200) << "a refused first report does not claim the id";
  EXPECT_EQ(stored("/teams/c1/" + std::string(kTeam) + "/received.json"), "42");
}

}  // namespace
}  // namespace horror::test
