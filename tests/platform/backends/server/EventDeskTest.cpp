// The event desk through the operator page's routes: what a report gets from the
// server, messages, corrections and their audit log, the event's end, the big screen
// and sessions across a restart, on one in-memory database and a clock of the test's.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <future>

#include "platform/backends/server/OperatorPage.h"
#include "platform/backends/server/TeamWrites.h"

namespace horror::test {
namespace {

using json = nlohmann::json;

// Fixture that calls OperatorPage and TeamWrites directly, with no sockets, over one CourseServer
// that both share. Operator routes go through send() with the cookie login() stored, phones'
// reports through put(), and stored() reads the database past both to see what was really written.
// Time is in the test's hands: clock drives the page, steady drives TeamWrites.
class EventDeskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(db.load(error)) << error;
    ASSERT_EQ(db.handle("PUT", "/pacakge/c1.json", {{"auth", "s3cret"}}, R"({"set": {"Mission 1": {"point1": "500"}}})").status,
              200);
    // The process id keeps test processes running side by side off each other's file. Tests in one
    // process share the name, so SetUp and TearDown both remove it; otherwise a session could pass
    // from one test to the next.
    sessionFile = (std::filesystem::temp_directory_path() / ("horror-sessions-" + std::to_string(::getpid()))).string();
    std::filesystem::remove(sessionFile);
    open();
  }
  void TearDown() override { std::filesystem::remove(sessionFile); }
  // A page (again: a restarted server over the same database and session file).
  void open() {
    OperatorPage::Config c;
    c.token = "s3cret";
    c.pageFile = std::string(HORROR_SOURCE_DIR) + "/data/operator/operator.html";
    c.database = [this](const std::string& m, const std::string& p, const std::multimap<std::string, std::string>& q,
                        const std::string& b) { return db.handle(m, p, q, b); };
    c.sessionFile = sessionFile;
    // Kept short so that a handful of reports overflows the trail; the trail test counts on
    // exactly three.
    c.event.trailLength = 3;
    // Reads the member on every call, so a test moves the page's time just by adding to clock,
    // before or after open().
    c.clock = [this] { return clock; };
    // Page first, then writes, and always both: the hooks come from this page, so a TeamWrites
    // kept from before would still call those of the page replaced here.
    page = std::make_unique<OperatorPage>(c);
    // The phones' reports as `horror serve` takes them: TeamWrites with the desk's hooks.
    writes = std::make_unique<TeamWrites>(TeamWrites::Limits{}, page->teamHooks(), [this] { return steady; });
    writes->attach(db);
  }
  // With operatorCall false the request carries neither cookie nor operator header, as from a
  // phone, the big screen or a browser not logged in.
  OperatorPage::Response send(std::string method, std::string path, std::string body = {}, bool operatorCall = true) {
    OperatorPage::Request r{std::move(method), std::move(path), {}, {}, std::move(body)};
    // Takes one query parameter only: "/board/c1?k=ab" becomes path "/board/c1" and {"k", "ab"}. A
    // second parameter would end up inside the first one's value. The path is cut last, since both
    // halves are taken from it.
    if (auto q = r.path.find('?'); q != std::string::npos) {
      r.query.emplace(r.path.substr(q + 1, r.path.find('=') - q - 1), r.path.substr(r.path.find('=') + 1));
      r.path.resize(q);
    }
    if (operatorCall) r.headers = {{"cookie", cookie}, {"x-horror-operator", "1"}};
    auto a = page->handle(r);
    EXPECT_TRUE(a) << r.path;
    // An empty answer has already failed the check above; the default response lets the test go on
    // instead of reading an empty optional.
    return a.value_or(OperatorPage::Response{});
  }
  // The encoded who is UTF-8 for 김교사, the name the audit test looks for. An ASSERT here leaves
  // only this helper, not the calling test, and cookie then keeps its old value.
  void login(const std::string& extra = "") {
    auto r = send("POST", "/operator/login", "token=s3cret&who=%EA%B9%80%EA%B5%90%EC%82%AC" + extra, false);
    ASSERT_EQ(r.status, 303);
    location = r.headers.find("Location")->second;
    const std::string set = r.headers.find("Set-Cookie")->second;
    // Drops the attributes: a browser sends back only the name=value before the first semicolon.
    cookie = set.substr(0, set.find(';'));
  }
  json report(double lat, double lon, json extra = json::object()) {
    json r = {{"name", "유령"}, {"stage", 1}, {"order", "1,2,3,4,5"}, {"score", 100}, {"lives", 3}, {"scene", "00.GPS"},
              {"start", 1}, {"updated", 2},
              {"fix", {{"lat", lat}, {"lon", lon}, {"accuracy", 4}, {"time", 2}}}};
    // update() replaces whole top-level keys, so an extra "fix" would have to bring its own
    // accuracy and time.
    r.update(extra);
    return r;
  }
  int put(const json& r, const std::string& team = "-NxTeam0000000000001") {
    steady += std::chrono::seconds(3);  // a phone's reports are seconds apart
    ServerRequest q{"PUT", "/teams/c1/" + team + ".json", {}, "application/json", r.dump(), "10.0.0.1"};
    // Built from the id's last character: team ...0001 always sends 64 times '1' and ...0002 64
    // times '2'. A team thus keeps its secret from report to report, and the two teams differ.
    q.teamSecret = std::string(64, team.back());
    // respond() answers through a callback; the future makes put() wait for it, so a test can read
    // the database straight afterwards.
    std::promise<ServerResponse> answer;
    writes->respond(q, [&answer](ServerResponse a) { answer.set_value(std::move(a)); });
    return answer.get_future().get().status;
  }
  // A path with nothing stored reads as JSON null, which is how the tests see that a node is gone.
  json stored(const std::string& path) { return json::parse(db.handle("GET", "/" + path + ".json", {{"auth", "s3cret"}}, "").body); }
  // Needs login() first, as this route answers 401 without a session.
  json state() { return json::parse(send("GET", "/operator/api/c1/state").body); }

  // Declared before page and writes so that it is destroyed after them: the page's database
  // function calls into it.
  CourseServer db{{.token = "s3cret", .log = [](std::string_view) {}}};
  std::unique_ptr<OperatorPage> page;
  std::unique_ptr<TeamWrites> writes;
  std::chrono::steady_clock::time_point steady = std::chrono::steady_clock::now();
  std::string sessionFile, cookie, location;
  // Milliseconds: the tests add 60'001 to pass one minute.
  std::int64_t clock = 1'000'000;
};

TEST_F(EventDeskTest, AReportGetsTheServersTimeAndABoundedTrailThatOutlivesARestart) {
  // The server's keys are the server's: a phone that sends one is refused, nothing stored.
  for (json own : {json{{"received", 9e12}}, json{{"trail", "x"}}, json{{"operator", {{"adjust", 500}}}}})
    EXPECT_EQ(put(report(37.1, 127.1, own)), 400) << own;
  EXPECT_EQ(db.handle("GET", "/teams/c1.json", {{"auth", "s3cret"}}, "").body, "null");
  ASSERT_EQ(put(report(37.1, 127.1)), 200);
  json n = stored("teams/c1/-NxTeam0000000000001");
  EXPECT_EQ(n["received"], clock);
  EXPECT_FALSE(n.contains("operator"));
  // The first position opens the trail.
  EXPECT_EQ(n["trail"].size(), 1u);
  clock += 1000;
  put(report(37.1, 127.1));  // a heartbeat where the team stands: no new trail entry
  EXPECT_EQ(stored("teams/c1/-NxTeam0000000000001/trail").size(), 1u);
  EXPECT_EQ(stored("teams/c1/-NxTeam0000000000001/received"), clock);
  // Three moves of 0.0001 degrees, roughly 11 m each. With the starting point that makes four
  // positions for three places, so 37.1 drops out and 37.1001, 37.1002 and 37.1003 remain.
  for (int i = 1; i <= 3; ++i) put(report(37.1 + i * 1e-4, 127.1));
  open();  // a restart: the trail goes on from the node
  put(report(37.2, 127.1));
  json trail = stored("teams/c1/-NxTeam0000000000001/trail");
  ASSERT_EQ(trail.size(), 3u);
  // The report after the restart pushed out 37.1001, so the oldest is now 37.1002. A desk that
  // began an empty trail would have one entry here.
  EXPECT_DOUBLE_EQ(trail[0]["lat"].get<double>(), 37.1 + 2e-4);
  EXPECT_DOUBLE_EQ(trail[2]["lat"].get<double>(), 37.2);
}

TEST_F(EventDeskTest, MessagesAreCountedInCharactersExpireAndCanBeClearedOrSentToOneTeam) {
  login();
  std::string longest;
  // Each "가" takes three bytes in UTF-8, so a limit counted in bytes would refuse this text at a
  // third of its length.
  for (std::size_t i = 0; i < EventDesk::kMessageChars; ++i) longest += "가";
  EXPECT_EQ(send("POST", "/operator/api/c1/message", json{{"text", longest}}.dump()).status, 200);
  auto tooLong = send("POST", "/operator/api/c1/message", json{{"text", longest + "나"}}.dump());
  EXPECT_EQ(tooLong.status, 400);
  EXPECT_NE(tooLong.body.find("151자"), std::string::npos) << tooLong.body;  // the reason, for the page to show
  // In turn: blank text, no lifetime, a slash in the team id, a byte that is not UTF-8, and a
  // control character. They are written as raw text because json::dump() throws on the invalid
  // byte.
  for (const char* bad : {R"({"text": "  "})", R"({"text": "a", "minutes": 0})", R"({"text": "a", "to": "a/b"})",
                          "{\"text\": \"\xff\"}", R"({"text": "a\u0007b"})"})
    EXPECT_EQ(send("POST", "/operator/api/c1/message", bad).status, 400) << bad;
  auto one = json::parse(send("POST", "/operator/api/c1/message", json{{"text", "너만"}, {"to", "-NxTeam0000000000001"}, {"minutes", 1}}.dump()).body);
  auto phones = [&] { return json::parse(send("GET", "/notices/c1.json", {}, false).body); };
  EXPECT_EQ(phones()["now"], clock);
  EXPECT_EQ(phones()["messages"].size(), 2u);
  EXPECT_EQ(phones()["messages"][one["id"].get<std::string>()]["to"], "-NxTeam0000000000001");
  // One millisecond past its minute; the first message, sent with the default life, is still live.
  clock += 60'001;  // the one-minute message has gone for the phones; the page still lists it
  EXPECT_EQ(phones()["messages"].size(), 1u);
  EXPECT_EQ(state()["messages"].size(), 2u);
  // Only the long message is left for the phones, so begin() is that one.
  const std::string first = phones()["messages"].begin().key();
  EXPECT_EQ(send("DELETE", "/operator/api/c1/message/" + first).status, 200);
  EXPECT_EQ(phones()["messages"].size(), 0u);
  EXPECT_EQ(send("DELETE", "/operator/api/c1/message/" + first).status, 404);
  clock += 30 * 60'000;  // the default life is 30 minutes
  EXPECT_EQ(send("POST", "/operator/api/c1/message", json{{"text", "다음"}}.dump()).status, 200);
  // The earlier two are cleared or expired, so the new message is the only one listed and begin()
  // finds it.
  EXPECT_EQ(phones()["messages"].begin().value()["expires"], clock + 30 * 60'000);
}

TEST_F(EventDeskTest, CorrectionsChangeTheNodeAndAreAudited) {
  login();
  put(report(37.1, 127.1));
  put(report(37.1, 127.1), "-NxTeam0000000000002");
  // Besides the missing reason: points of zero, points that are not whole, a team with no node
  // (404, not 400) and an unknown kind. None of them may reach the audit log, which the count of
  // three at the end confirms.
  const struct {
    json body;
    int status;
  } refused[] = {{{{"kind", "adjust"}, {"team", "-NxTeam0000000000001"}, {"points", 50}}, 400},               // no reason
                 {{{"kind", "adjust"}, {"team", "-NxTeam0000000000001"}, {"points", 0}, {"reason", "x"}}, 400},
                 {{{"kind", "adjust"}, {"team", "-NxTeam0000000000001"}, {"points", 1.5}, {"reason", "x"}}, 400},
                 {{{"kind", "adjust"}, {"team", "-None"}, {"points", 5}, {"reason", "x"}}, 404},
                 {{{"kind", "delete"}, {"team", "-NxTeam0000000000001"}, {"reason", "x"}}, 400}};
  for (auto& c : refused) EXPECT_EQ(send("POST", "/operator/api/c1/correction", c.body.dump()).status, c.status) << c.body;
  ASSERT_EQ(send("POST", "/operator/api/c1/correction",
                 json{{"kind", "adjust"}, {"team", "-NxTeam0000000000001"}, {"points", -30}, {"reason", "지름길"}}.dump()).status, 200);
  // Compares the whole object, so an extra key beside adjust would fail too.
  EXPECT_EQ(stored("teams/c1/-NxTeam0000000000001/operator"), (json{{"adjust", -30}}));
  put(report(37.1, 127.1));  // the next report carries it too
  EXPECT_EQ(stored("teams/c1/-NxTeam0000000000001/operator"), (json{{"adjust", -30}}));
  send("POST", "/operator/api/c1/correction", json{{"kind", "disqualify"}, {"team", "-NxTeam0000000000002"}, {"reason", "규칙 위반"}}.dump());
  EXPECT_EQ(stored("teams/c1/-NxTeam0000000000002/operator/disqualified"), true);

  // A reset: the node goes, and reports of the old run are refused until the phone has taken it.
  ASSERT_EQ(send("POST", "/operator/api/c1/correction", json{{"kind", "reset"}, {"team", "-NxTeam0000000000001"}, {"reason", "앱 오류"}}.dump()).status, 200);
  EXPECT_TRUE(stored("teams/c1/-NxTeam0000000000001").is_null());
  // The number tells the phone which reset it has to take; it sends it back as "reset" in its
  // reports. Without it the report below gets 409, with 1 it is accepted.
  EXPECT_EQ(json::parse(send("GET", "/notices/c1.json", {}, false).body)["resets"]["-NxTeam0000000000001"], 1);
  EXPECT_EQ(put(report(37.1, 127.1)), 409);
  EXPECT_EQ(put(report(37.1, 127.1, {{"reset", 1}})), 200);
  EXPECT_FALSE(stored("teams/c1/-NxTeam0000000000001").contains("operator"));  // the adjustment went with the run

  auto log = state()["audit"];
  // One entry for each accepted correction, oldest first: adjust, disqualify, reset.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0]["what"], "adjust");
  EXPECT_EQ(log[0]["who"], "김교사");
  EXPECT_EQ(log[0]["points"], -30);
  EXPECT_EQ(log[0]["why"], "지름길");
  EXPECT_EQ(log[0]["name"], "유령");
  EXPECT_EQ(log[2]["what"], "reset");
}

TEST_F(EventDeskTest, TheEndOfTheEventClosesTheCourseToReports) {
  login();
  EXPECT_EQ(send("POST", "/operator/api/c1/event", json{{"state", "running"}}.dump()).status, 200);
  // Starting a running event is a conflict (409), while a state the desk does not know is a bad
  // request (400). Neither is logged.
  EXPECT_EQ(send("POST", "/operator/api/c1/event", json{{"state", "running"}}.dump()).status, 409);
  EXPECT_EQ(send("POST", "/operator/api/c1/event", json{{"state", "over"}}.dump()).status, 400);
  EXPECT_EQ(put(report(37.1, 127.1)), 200);
  // Moves the end away from the start, so the time in the notice can only be that of the end.
  clock += 5000;
  EXPECT_EQ(send("POST", "/operator/api/c1/event", json{{"state", "ended"}, {"reason", "시간 종료"}}.dump()).status, 200);
  EXPECT_EQ(put(report(37.2, 127.1)), 409);
  // The refused report asked for 37.2; the node still holds the last position accepted before the
  // end.
  EXPECT_DOUBLE_EQ(stored("teams/c1/-NxTeam0000000000001/fix/lat").get<double>(), 37.1);
  EXPECT_EQ(json::parse(send("GET", "/notices/c1.json", {}, false).body)["event"], (json{{"state", "ended"}, {"time", clock}}));
  open();  // still ended after a restart
  EXPECT_EQ(put(report(37.2, 127.1)), 409);
  login();
  auto log = state()["audit"];
  ASSERT_EQ(log.size(), 2u);
  // Entry 0 is the start. The log's word is "end", though the request's state is "ended".
  EXPECT_EQ(log[1]["what"], "end");
  EXPECT_EQ(log[1]["why"], "시간 종료");
}

TEST_F(EventDeskTest, SessionsOutliveARestartHashedAndTheLoginKeepsTheCourse) {
  login("&course=tarem_in");
  EXPECT_EQ(location, "/operator?course=tarem_in");
  // The new page has never seen this login; it can know the cookie only from the session file.
  open();
  EXPECT_EQ(send("GET", "/operator/api/c1/state").status, 200);
  std::ifstream in(sessionFile);
  std::stringstream text;
  text << in.rdbuf();
  // Looks for the part after the equals sign, the session id itself, since the file may hold only
  // its hash.
  EXPECT_EQ(text.str().find(cookie.substr(cookie.find('=') + 1)), std::string::npos) << "the session id is on disk";
  EXPECT_EQ(std::filesystem::status(sessionFile).permissions() & std::filesystem::perms::group_read,
            std::filesystem::perms::none);
  // Sent without the cookie, so the login form comes back; it carries the course along as a field
  // for the login to return to.
  auto form = send("GET", "/operator?course=tarem_in", {}, false);
  EXPECT_NE(form.body.find("name=\"course\" value=\"tarem_in\""), std::string::npos);
  send("POST", "/operator/logout");
  // The same cookie is sent again, so it is the server that has forgotten the session.
  EXPECT_EQ(send("GET", "/operator/api/c1/state").status, 401);
}

TEST_F(EventDeskTest, TheBigScreenOpensWithItsLinkOnlyAndShowsNoPositions) {
  login();
  put(report(37.1, 127.1));
  const std::string link = state()["board"];
  // rfind with position 0 tests for a prefix.
  ASSERT_EQ(link.rfind("/board/c1?k=", 0), 0u);
  const std::string key = link.substr(link.find("k=") + 2);
  EXPECT_EQ(send("GET", "/board/c1?k=" + key, {}, false).status, 200);
  EXPECT_EQ(send("GET", "/board/c2?k=" + key, {}, false).status, 403);  // another course's link
  EXPECT_EQ(send("GET", "/board/c1/data.json?k=wrong", {}, false).status, 403);
  auto data = send("GET", "/board/c1/data.json?k=" + key, {}, false);
  ASSERT_EQ(data.status, 200);
  // Neither the team's id nor its latitude may appear anywhere in the raw text, under whatever
  // key; the name is still shown.
  EXPECT_EQ(data.body.find("-NxTeam0000000000001"), std::string::npos);
  EXPECT_EQ(data.body.find("37.1"), std::string::npos);
  EXPECT_EQ(json::parse(data.body)["teams"][0]["name"], "유령");
}

}  // namespace
}  // namespace horror::test
