// The server as `horror serve` puts it together (the operator's page, the phones'
// team reports, the database), on one event thread, while the disk holds a batch:
// every write waits for its batch, and the event thread goes on answering reads.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>

#include <httplib.h>
#include <unistd.h>

#include "platform/backends/localdb/DatabaseTree.h"
#include "platform/backends/server/CourseServer.h"
#include "platform/backends/server/OperatorPage.h"
#include "platform/backends/server/TeamWrites.h"
#include "platform/services/TeamReport.h"

namespace horror::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
constexpr const char* kToken = "operator-token-0001";
constexpr const char* kTeam = "-NxTeam0000000000001";

// Holds the batches that reach the disk while closed, as a stalled disk does.
class DiskGate {
 public:
  void pass() {
    std::unique_lock lock(mutex_);
    ++arrived_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  void close() {
    std::lock_guard lock(mutex_);
    open_ = false;
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  // False when no batch came within a minute: only a fault takes that long.
  bool waitForBatch() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::minutes(1), [this] { return arrived_ > 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = true;
  int arrived_ = 0;
};

// Waits for a flag set by another thread, a minute at most (a fault, not a slow machine).
class Signal {
 public:
  void set() {
    std::lock_guard lock(mutex_);
    set_ = true;
    changed_.notify_all();
  }
  bool wait() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::minutes(1), [this] { return set_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool set_ = false;
};

json report() {
  return {{"name", "팀 101"}, {"stage", 1}, {"order", "2,1,3,4,5"}, {"score", 100}, {"lives", 3}, {"scene", "00.GPS"},
          {"start", 1700000000000}, {"updated", 1700000005000}};
}

std::unique_ptr<httplib::Client> client(int port) {
  auto c = std::make_unique<httplib::Client>("127.0.0.1", port);
  c->set_read_timeout(std::chrono::minutes(2));  // a held write answers only once released
  return c;
}

// A write held by the disk leaves the event thread free: a team report is checked and
// stamped while the operator's message waits for its batch (the report's check takes
// the event desk's lock, which the operator's write must not hold while it waits);
// the phones' reads of a course and of the messages are answered; no write is
// answered before its batch is saved, and each is saved once released.
TEST(ServeWrites, ReadsAreAnsweredWhileWritesWaitForAHeldBatch) {
  const fs::path dir = fs::temp_directory_path() / ("horror_serve_writes_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string file = (dir / "course.json").string();
  DiskGate disk;
  Signal stamped;
  CourseServer* database = nullptr;
  OperatorPage::Config pageConfig;
  pageConfig.token = kToken;
  pageConfig.database = [&database](const std::string& method, const std::string& path,
                                    const std::multimap<std::string, std::string>& query, const std::string& body) {
    return database->handle(method, path, query, body);
  };
  OperatorPage page(pageConfig);
  TeamWrites::Hooks hooks = page.teamHooks();
  hooks.stamp = [stamp = hooks.stamp, &stamped](TeamWrites::Write& w) {
    stamp(w);
    stamped.set();
  };
  TeamWrites teams(TeamWrites::Limits{}, std::move(hooks));
  CourseServer::Config config{.dataFile = file, .port = 0, .token = kToken, .log = [](std::string_view) {}};
  config.limits.threads = 1;
  config.routes = page.routes();
  config.routes.push_back(teams.route());
  config.beforeSave = [&disk] { disk.pass(); };
  CourseServer server(config);
  database = &server;
  std::string error;
  ASSERT_TRUE(server.load(error)) << error;
  const json course = {{"set", {{"Mission 1", {{"point1", "500"}, {"title1", "첫 미션"}}}}}};
  ASSERT_EQ(server.handle("PUT", "/pacakge/c1.json", {{"auth", kToken}}, course.dump()).status, 200);
  teams.attach(server);
  ASSERT_TRUE(server.start(error)) << error;

  auto login = client(server.port())->Post("/operator/login", "token=" + std::string(kToken),
                                           "application/x-www-form-urlencoded");
  ASSERT_TRUE(login);
  ASSERT_EQ(login->status, 303);
  const std::string cookie = login->get_header_value("Set-Cookie").substr(0, login->get_header_value("Set-Cookie").find(';'));

  std::future<httplib::Result> message, teamReport, correction;
  // Whatever fails below, the held writes are let through before they are waited for.
  struct Reopen {
    DiskGate& disk;
    ~Reopen() { disk.open(); }
  } reopen{disk};
  disk.close();
  message = std::async(std::launch::async, [&] {
    return client(server.port())
        ->Post("/operator/api/c1/message", {{"Cookie", cookie}, {"X-Horror-Operator", "1"}}, R"({"text":"출구로 오세요"})",
               "application/json");
  });
  ASSERT_TRUE(disk.waitForBatch()) << "the operator's message never reached the disk";
  teamReport = std::async(std::launch::async, [&] {
    return client(server.port())
        ->Put("/teams/c1/" + std::string(kTeam) + ".json", {{TeamReport::kSecretHeader, std::string(64, 'a')}},
              report().dump(), "application/json");
  });
  correction = std::async(std::launch::async, [&] {
    return client(server.port())->Put("/pacakge/c1/set/Mission%201/title1.json?auth=" + std::string(kToken), R"("새 제목")",
                                      "application/json");
  });
  ASSERT_TRUE(stamped.wait()) << "the team report waited on the event thread for the operator's write";

  auto read = client(server.port())->Get("/pacakge/c1/set/Mission%201/point1.json");
  ASSERT_TRUE(read) << "no answer to a read while the batch is held";
  EXPECT_EQ(read->status, 200);
  EXPECT_EQ(read->body, "\"500\"");
  auto notices = client(server.port())->Get("/notices/c1.json");
  ASSERT_TRUE(notices) << "no answer to the phones' read of the messages while the batch is held";
  EXPECT_EQ(notices->status, 200);
  for (auto* waiting : {&message, &teamReport, &correction})
    EXPECT_EQ(waiting->wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "answered before it was saved";

  disk.open();
  auto sent = message.get();
  auto reported = teamReport.get();
  auto corrected = correction.get();
  ASSERT_TRUE(sent && reported && corrected);
  EXPECT_EQ(sent->status, 200) << sent->body;
  EXPECT_EQ(reported->status, 200) << reported->body;
  EXPECT_EQ(corrected->status, 200) << corrected->body;
  server.stop();
  std::string loadError;
  auto saved = DatabaseTree::loadFile(file, loadError);
  ASSERT_TRUE(saved) << loadError;
  EXPECT_EQ((*saved)["teams"]["c1"][kTeam]["score"], 100);
  EXPECT_EQ((*saved)["pacakge"]["c1"]["set"]["Mission 1"]["title1"], "새 제목");
  ASSERT_TRUE((*saved)["notices"]["c1"]["messages"].is_object());
  EXPECT_EQ((*saved)["notices"]["c1"]["messages"].size(), 1u);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace horror::test
