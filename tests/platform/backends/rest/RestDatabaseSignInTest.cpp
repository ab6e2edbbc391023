// The phone's anonymous sign-in to a hosted database, against a small identity
// service and database on loopback: it signs up once, sends its ID token as `auth` and
// its uid as the team node's "owner", renews the token before it runs out, and a
// refused sign-in keeps the report in the offline queue with one clear line.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include <httplib.h>

#include "platform/backends/rest/RestDatabase.h"
#include "platform/core/OfflineDatabase.h"
#include "platform/simulated/MemoryKeyValueStore.h"

namespace horror {
namespace {

// The fake signs up only requests that carry this key, and the refusal test searches the log to
// see that it does not appear there.
constexpr const char* kKey = "api-key-7c1d";

// The identity service and the database in one loopback server.
class FakeHostedDatabase {
 public:
  // The handlers run on the server's threads while a test reads the same counters and lists, so
  // each handler takes the mutex first.
  FakeHostedDatabase() {
    server_.Post("/signup", [this](const httplib::Request& q, httplib::Response& a) {
      std::lock_guard lock(mutex_);
      ++signUps;
      // A wrong key and a deliberate refusal get the same error reply, whose message must later
      // turn up in the phone's log.
      if (q.get_param_value("key") != kKey || refuse) {
        a.status = 400;
        a.set_content(R"({"error":{"code":400,"message":"ADMIN_ONLY_OPERATION"}})", "application/json");
        return;
      }
      // The lifetime is sent as text, "3600", and the field names differ from those of the renewal
      // reply below, so the client has to read both forms.
      a.set_content(nlohmann::json{{"idToken", "id-1"}, {"refreshToken", "refresh-1"}, {"expiresIn", "3600"}, {"localId", "uid-1"}}.dump(),
                    "application/json");
    });
    server_.Post("/token", [this](const httplib::Request& q, httplib::Response& a) {
      std::lock_guard lock(mutex_);
      ++refreshes;
      refreshBody = q.body;
      refreshType = q.get_header_value("Content-Type");
      // The count has already gone up, so the first renewal hands out id-2. That tells a renewed
      // token from the id-1 of the sign-up.
      const std::string id = "id-" + std::to_string(refreshes + 1);
      a.set_content(nlohmann::json{{"id_token", id}, {"refresh_token", "refresh-1"}, {"expires_in", "3600"}, {"user_id", "uid-1"}}.dump(),
                    "application/json");
    });
    // Accepts a write to any path, notes its token and body, and echoes the body as the stored
    // value.
    server_.Put(".*", [this](const httplib::Request& q, httplib::Response& a) {
      std::lock_guard lock(mutex_);
      auths.push_back(q.get_param_value("auth"));
      bodies.push_back(nlohmann::json::parse(q.body));
      a.set_content(q.body, "application/json");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  // The thread must be joined before its member is destroyed, and it ends only once the server has
  // stopped.
  ~FakeHostedDatabase() {
    server_.stop();
    thread_.join();
  }
  std::string address(const std::string& path = "") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  // Guards the fields below. A test must release it before the phone sends again, since the
  // handlers wait for it.
  std::mutex mutex_;
  int signUps = 0, refreshes = 0;
  bool refuse = false;
  std::string refreshBody, refreshType;
  std::vector<std::string> auths;
  std::vector<nlohmann::json> bodies;

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

struct Phone {
  // The sign-in reads the time through this pointer, so a test lets an hour pass by changing its
  // own variable, which must outlive the phone.
  explicit Phone(FakeHostedDatabase& fake, std::chrono::steady_clock::time_point* now) {
    signIn = std::make_shared<AnonymousSignIn>(AnonymousSignIn::Options{
        .signInUrl = fake.address("/signup"), .refreshUrl = fake.address("/token"), .apiKey = kKey,
        .clock = [now] { return *now; }});
    db = std::make_shared<RestDatabase>(RestDatabase::Options{.address = fake.address(), .signIn = signIn});
  }
  // The callback writes to a local variable, so drain() has to deliver the answer before this
  // returns.
  DbWrite report(int score) {
    DbWrite out;
    db->writeAs({"teams", "c1", "-NxTeam0000000000001"}, {{"score", score}}, std::string(64, 'a'),
                [&out](const DbWrite& w) { out = w; });
    db->drain();
    return out;
  }
  std::shared_ptr<AnonymousSignIn> signIn;
  std::shared_ptr<RestDatabase> db;
};

// The first two reports share one sign-up and one token. After 3400 s of the token's 3600 the
// third is sent with a renewed one, hence id-1, id-1, id-2.
TEST(RestDatabaseSignIn, SignsUpOnceSendsItsTokenAndUidAndRenewsTheTokenBeforeItRunsOut) {
  FakeHostedDatabase fake;
  auto now = std::chrono::steady_clock::now();
  Phone phone(fake, &now);
  ASSERT_TRUE(phone.report(10).ok);
  ASSERT_TRUE(phone.report(20).ok);
  // What the phone has to store to stay the same user after a restart; it is handed out again only
  // after another change.
  auto kept = phone.signIn->takeChanged();
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->uid, "uid-1");
  EXPECT_EQ(kept->refreshToken, "refresh-1");
  EXPECT_FALSE(phone.signIn->takeChanged()) << "kept once per change";
  now += std::chrono::seconds(3600 - 200);  // within the margin of the token's end
  ASSERT_TRUE(phone.report(30).ok);
  {
    // The block ends the lock before the next report, whose renewal and write need the same mutex.
    std::lock_guard lock(fake.mutex_);
    EXPECT_EQ(fake.signUps, 1);
  EXPECT_EQ(fake.refreshes, 1);
  EXPECT_EQ(fake.refreshBody, "grant_type=refresh_token&refresh_token=refresh-1");
  EXPECT_EQ(fake.refreshType, "application/x-www-form-urlencoded");
  EXPECT_EQ(fake.auths, (std::vector<std::string>{"id-1", "id-1", "id-2"}));
    for (auto& b : fake.bodies) EXPECT_EQ(b["owner"], "uid-1");
  }

  // A restarted phone with the kept sign-in renews it instead of signing up anew.
  Phone again(fake, &now);
  // The sign-in must be restored before the first report, which would otherwise sign up. The
  // renewal count going from 1 to 2 shows that the kept refresh token was used.
  again.signIn->restore(*kept);
  ASSERT_TRUE(again.report(40).ok);
  std::lock_guard lock(fake.mutex_);
  EXPECT_EQ(fake.signUps, 1);
  EXPECT_EQ(fake.refreshes, 2);
}

TEST(RestDatabaseSignIn, ARefusedSignInKeepsTheReportQueuedWithAClearLine) {
  FakeHostedDatabase fake;
  fake.refuse = true;
  auto now = std::chrono::steady_clock::now();
  Phone phone(fake, &now);
  auto store = std::make_shared<MemoryKeyValueStore>();
  auto log = std::make_shared<Log>();
  log->setStderr(false);
  log->setCapture(true);
  OfflineDatabase offline(phone.db, {});
  offline.attach(store, log);
  offline.writeAs({"teams", "c1", "-NxTeam0000000000001"}, {{"score", 10}}, std::string(64, 'a'), {});
  // The first pump sends the queued report, drain() waits for the failed attempt, and the second
  // pump lets the queue take note of the result.
  offline.pump(0);
  phone.db->drain();
  offline.pump(0.1);
  EXPECT_EQ(offline.queuedWrites(), 1u) << "the report is kept";
  bool said = false;
  for (auto& line : log->captured()) {
    EXPECT_EQ(line.find(kKey), std::string::npos) << line;
    // One matching line is enough. It has to carry both the HTTP status and the identity service's
    // own message.
    said = said || line.find("the anonymous sign-in failed: the identity service answered HTTP 400: ADMIN_ONLY_OPERATION") !=
                       std::string::npos;
  }
  EXPECT_TRUE(said);
  {
    std::lock_guard lock(fake.mutex_);
    // Without a token nothing may be sent to the database, not even an unsigned write.
    EXPECT_TRUE(fake.bodies.empty());
    fake.refuse = false;
  }
  // Signed in later (the queue's retry), the report goes.
  for (double t = 1; t < 100 && offline.queuedWrites() > 0; t += 1) {
    // Time advances by one second a turn, so the queue's own delay decides when it tries again;
    // the loop ends early once the queue is empty.
    offline.pump(t);
    phone.db->drain();
  }
  offline.pump(101);
  EXPECT_EQ(offline.queuedWrites(), 0u);
  std::lock_guard lock(fake.mutex_);
  // Exactly one write, although the queue was pumped many times: a retry must not store the report
  // twice.
  ASSERT_EQ(fake.bodies.size(), 1u);
  EXPECT_EQ(fake.bodies[0]["owner"], "uid-1");
}

}  // namespace
}  // namespace horror
