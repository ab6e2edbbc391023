// `horror serve` against phones that write team reports without a token, as a hostile
// phone on the venue Wi-Fi would: a flood of new teams stays within the data file's
// bound and the server starts again on it; forged and foreign reports change
// nothing; clients that never read a large answer do not take the memory; mission
// reads stay fast beside team writers; wrong operator logins are slowed down.
//
// HORROR_RELIABILITY_LOAD_SECONDS sets how long the loads run (default 2). Figures go
// to docs/reliability.md with their bounds; the tests check outcomes, which load
// cannot change.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "Figures.h"
#include "RawSockets.h"
#include "platform/services/TeamReport.h"
#include "support/HorrorProcess.h"

namespace horror::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

constexpr const char* kToken = "reliability-operator-token-0001";
constexpr const char* kCourse = "tarem_in";  // the sample course: 700 points

double seconds() {
  const char* v = std::getenv("HORROR_RELIABILITY_LOAD_SECONDS");
  return v ? std::max(1.0, std::atof(v)) : 2.0;
}
double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1)];
}

class TempDir {
 public:
  explicit TempDir(const std::string& name) : path_(fs::temp_directory_path() / (name + "-" + std::to_string(getpid()))) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

fs::path settingsFile(const fs::path& dir, const std::string& extra = {}) {
  const fs::path file = dir.parent_path() / (dir.filename().string() + ".settings");
  std::ofstream(file) << "server_token = " << kToken << "\n" << extra;
  return file;
}

// One phone: a kept-alive connection from its own loopback address, opened again
// when the server closes it.
class Phone {
 public:
  Phone(std::string from, int port) : from_(std::move(from)), port_(port) {}
  ~Phone() {
    if (fd_ >= 0) close(fd_);
  }
  Phone(const Phone&) = delete;
  Phone& operator=(const Phone&) = delete;

  // The answer's status (0: none within 10 s); the body in `body`.
  int send(const std::string& method, const std::string& target, const std::string& content = {},
           const std::string& headers = {}) {
    const std::string request = method + " " + target + " HTTP/1.1\r\nHost: venue\r\n" + headers +
                                "Content-Length: " + std::to_string(content.size()) + "\r\n\r\n" + content;
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (fd_ < 0) fd_ = connectFrom(from_, port_);
      if (fd_ < 0) return 0;
      if (sendAll(fd_, request))
        if (int status = answer(); status > 0) return status;
      close(fd_);  // closed while kept alive: once more on a new connection
      fd_ = -1;
    }
    return 0;
  }
  std::string body;

 private:
  bool fill(std::size_t atLeast) {
    char chunk[16384];
    while (buffer_.size() < atLeast) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 10'000) <= 0) return false;
      ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) return false;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
    return true;
  }
  int answer() {
    buffer_.clear();
    std::size_t end;
    while ((end = buffer_.find("\r\n\r\n")) == std::string::npos)
      if (!fill(buffer_.size() + 1)) return 0;
    std::string head = buffer_.substr(0, end);
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
    std::size_t length = 0;
    if (auto at = head.find("content-length:"); at != std::string::npos) length = std::stoul(head.substr(at + 15));
    if (!fill(end + 4 + length)) return 0;
    body = buffer_.substr(end + 4, length);
    const int status = statusOf(buffer_);
    if (head.find("connection: close") != std::string::npos) {
      close(fd_);
      fd_ = -1;
    }
    return status;
  }
  std::string from_;
  int port_;
  int fd_ = -1;
  std::string buffer_;
};

std::string teamId(int phone, long n) {
  char id[32];
  std::snprintf(id, sizeof id, "-Team%03d%012ld", phone, n);
  return id;
}
std::string secretOf(int phone) { return std::string(48, 'a') + std::to_string(1000 + phone) + std::string(12, 'z'); }
std::string secretHeader(const std::string& secret) { return std::string(TeamReport::kSecretHeader) + ": " + secret + "\r\n"; }
json report(long n, int score = 100) {
  return {{"name", "팀 " + std::to_string(n % 1000) + std::string(40, 'x')},
          {"stage", 1},
          {"order", "2,1,3,4,5"},
          {"score", score},
          {"lives", 3},
          {"scene", "00.GPS"},
          {"start", 1'700'000'000'000},
          {"updated", 1'700'000'000'000 + n},
          {"fix", {{"lat", 37.5}, {"lon", 127.0}, {"accuracy", 8}, {"time", 1'700'000'000'000}}},
          {"missions", {{"m2", {{"points", 100}, {"hearts", 0}, {"seconds", 61.5}, {"done", true}}}}}};
}
std::string teamPath(const std::string& id) { return std::string("/teams/") + kCourse + "/" + id + ".json"; }
std::string withToken(const std::string& path) { return path + "?auth=" + kToken; }

// 16 connections from 4 addresses make new teams as fast as they can; the data file's
// bound is set just above what the seeded file holds, so that it is reached.
TEST(ServeTeams, AnonymousTeamFloodStaysWithinTheFileAndTheServerStartsAgain) {
  TempDir dir("horror-serve-flood");
  { ServeProcess seed(dir.path(), settingsFile(dir.path()).string()); }
  const fs::path file = dir.path() / "course-db.json";
  const std::size_t bound = fs::file_size(file) + 64 * 1024;
  const auto settings = settingsFile(dir.path(), "max_file_bytes = " + std::to_string(bound) + "\n");
  auto serve = std::make_unique<ServeProcess>(dir.path(), settings.string());
  ASSERT_GT(serve->port(), 0);
  const int port = serve->port();
  const double load = seconds();
  const auto end = Clock::now() + std::chrono::duration<double>(load);
  std::mutex m;
  std::map<int, long> statuses;
  std::atomic<long> largest{0};
  std::vector<std::thread> phones;
  for (int p = 0; p < 16; ++p) {
    phones.emplace_back([&, p] {
      Phone phone("127.0.6." + std::to_string(1 + p / 4), port);
      std::map<int, long> mine;
      for (long n = 0; Clock::now() < end; ++n)
        ++mine[phone.send("PUT", teamPath(teamId(p, n)), report(n).dump(), secretHeader(secretOf(p)))];
      std::lock_guard lock(m);
      for (auto [s, k] : mine) statuses[s] += k;
    });
  }
  // A phone reading its mission meanwhile: answered throughout.
  std::vector<double> reads;
  long readErrors = 0;
  std::thread reader([&] {
    Phone phone("127.0.6.9", port);
    while (Clock::now() < end) {
      const auto t0 = Clock::now();
      readErrors += phone.send("GET", "/pacakge/tarem_in/set/Mission%201.json") != 200;
      reads.push_back(ms(Clock::now() - t0));
      largest = std::max<long>(largest, static_cast<long>(fs::file_size(file)));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  for (auto& t : phones) t.join();
  reader.join();
  largest = std::max<long>(largest, static_cast<long>(fs::file_size(file)));

  EXPECT_EQ(statuses.count(0), 0u) << statuses[0] << " team writes got no answer";
  EXPECT_EQ(readErrors, 0);
  EXPECT_LE(static_cast<std::size_t>(largest.load()), bound);
  for (auto& [s, n] : statuses) EXPECT_TRUE(s == 200 || s == 429 || s == 403 || s == 413 || s == 507) << s << " x" << n;
  serve->stop(SIGTERM);
  // Started again on the same folder: every acknowledged team is there.
  serve = std::make_unique<ServeProcess>(dir.path(), settings.string());
  ASSERT_GT(serve->port(), 0) << "the server did not start on the file it saved";
  Phone op("127.0.0.1", serve->port());
  ASSERT_EQ(op.send("GET", withToken(std::string("/teams/") + kCourse + ".json")), 200);
  const json teams = json::parse(op.body);
  EXPECT_EQ(static_cast<long>(teams.is_object() ? teams.size() : 0), statuses[200]);
  std::string answers;
  for (auto& [s, n] : statuses) answers += " " + std::to_string(n) + "x " + std::to_string(s) + ";";
  char figure[400];
  std::snprintf(figure, sizeof figure,
                "%.0f s; answers:%s data file at most %ld of %zu bytes; restart served all %ld stored teams; a mission "
                "read every 20 ms: %ld errors, p99 %.2f ms",
                load, answers.c_str(), largest.load(), bound, statuses[200], readErrors, percentile(reads, 0.99));
  recordFigure("serve", "16 connections from 4 addresses PUT new teams as fast as they can (file bound 64 KB above the seed)",
               figure, "answered throughout, file within its bound, restart works");
}

// Every refused report leaves the node and the file as they were.
TEST(ServeTeams, ForgedForeignAndAnonymousRequestsChangeNothing) {
  TempDir dir("horror-serve-forged");
  ServeProcess serve(dir.path(), settingsFile(dir.path()).string(), {}, {"--bind", "0.0.0.0"});
  ASSERT_GT(serve.port(), 0);
  Phone team("127.0.7.1", serve.port()), other("127.0.7.2", serve.port()), op("127.0.0.1", serve.port());
  const std::string id = teamId(1, 1), mine = secretHeader(secretOf(1));
  ASSERT_EQ(team.send("PUT", teamPath(id), report(1).dump(), mine), 200) << team.body;
  const fs::path file = dir.path() / "course-db.json";
  ASSERT_EQ(op.send("GET", withToken(teamPath(id))), 200);
  const std::string node = op.body, before = readFile(file);
  json unknown = report(2);
  unknown["received"] = 1;
  const struct {
    const char* row;
    std::string method, target, body, headers;
    int status;
  } cases[] = {
      {"an empty report", "PUT", teamPath(id), "{}", mine, 400},
      {"a forged score", "PUT", teamPath(id), report(2, 99999).dump(), mine, 400},
      {"a field of the server's", "PUT", teamPath(id), unknown.dump(), mine, 400},
      {"another team's id without its secret", "PUT", teamPath(id), report(2).dump(), "", 401},
      {"another team's id with another secret", "PUT", teamPath(id), report(2).dump(), secretHeader(secretOf(2)), 403},
      {"a body over 8 KiB", "PUT", teamPath(teamId(2, 1)), std::string(9000, ' '), secretHeader(secretOf(2)), 413},
      {"a course that does not exist", "PUT", "/teams/nowhere/" + teamId(2, 1) + ".json", report(2).dump(),
       secretHeader(secretOf(2)), 404},
      {"an id that is no push key", "PUT", std::string("/teams/") + kCourse + "/x.json", report(2).dump(),
       secretHeader(secretOf(2)), 400},
      {"a whole course's teams at once", "PUT", std::string("/teams/") + kCourse + ".json", "{}", "", 401},
      {"a PATCH of the teams", "PATCH", std::string("/teams/") + kCourse + ".json", "{}", "", 401},
      {"a DELETE of a team", "DELETE", teamPath(id), "", mine, 401},
      {"a read of every course's teams", "GET", "/teams.json", "", "", 401},
      {"a read of a course's teams", "GET", std::string("/teams/") + kCourse + ".json", "", "", 401},
      {"a read of a team's position", "GET", std::string("/teams/") + kCourse + "/" + id + "/fix.json", "", "", 401},
      {"a read of the secrets' digests", "GET", "/team_keys.json", "", "", 401},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(other.send(c.method, c.target, c.body, c.headers), c.status) << other.body;
  }
  ASSERT_EQ(op.send("GET", withToken(teamPath(id))), 200);
  EXPECT_EQ(op.body, node) << "a refused request changed the team's node";
  EXPECT_EQ(readFile(file), before) << "a refused request changed the data file";
  recordFigure("serve", "hostile team reports and reads (forged, foreign, empty, anonymous)",
               std::to_string(std::size(cases)) + " refused with 4xx, the node and the data file unchanged",
               "all refused, no effect");
}

// 150 connections ask for the largest node a phone may read and never read the answer.
TEST(ServeTeams, ClientsThatNeverReadALargeAnswerShareOneCopy) {
  TempDir dir("horror-serve-unread");
  ServeProcess serve(dir.path(), settingsFile(dir.path()).string());
  ASSERT_GT(serve.port(), 0);
  const int port = serve.port();
  json big = json::object();
  for (int i = 0; i < 900; ++i) big["k" + std::to_string(i)] = std::string(8100, static_cast<char>('a' + i % 26));
  Phone op("127.0.0.1", port);
  ASSERT_EQ(op.send("PUT", withToken("/big.json"), big.dump()), 200);
  ASSERT_EQ(op.send("GET", "/big.json"), 200);
  const std::size_t size = op.body.size();
  const long before = serve.peakRssKb();
  std::vector<int> idle;
  const std::string get = "GET /big.json HTTP/1.1\r\nHost: venue\r\n\r\n";
  for (int i = 0; i < 150; ++i) {
    int fd = connectFrom("127.0.8." + std::to_string(1 + i / 50), port);
    ASSERT_GE(fd, 0);
    int small = 4096;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    ASSERT_TRUE(sendAll(fd, get));
    idle.push_back(fd);
  }
  // Served meanwhile: a mission read from another address.
  std::vector<double> reads;
  long errors = 0;
  Phone phone("127.0.8.9", port);
  for (int i = 0; i < 100; ++i) {
    const auto t0 = Clock::now();
    errors += phone.send("GET", "/pacakge/tarem_in/set/Mission%201.json") != 200;
    reads.push_back(ms(Clock::now() - t0));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const long peak = serve.peakRssKb();
  for (int fd : idle) close(fd);
  EXPECT_EQ(errors, 0);
  EXPECT_LT(peak - before, 150L * static_cast<long>(size) / 1024 / 4) << "the connections hold copies of the answer";
  char figure[300];
  std::snprintf(figure, sizeof figure,
                "a %.1f MB node: peak RSS %ld MB (%ld MB before the 150 connections); mission reads meanwhile: %ld errors, "
                "p99 %.2f ms",
                static_cast<double>(size) / 1e6, peak / 1024, before / 1024, errors, percentile(reads, 0.99));
  recordFigure("serve", "150 connections that request the largest readable node and never read", figure,
               "peak RSS <= 300 MB");
}

// 16 teams write as often as they are allowed, and try more often still, while 16
// phones read their mission.
TEST(ServeTeams, MissionReadsStayFastBesideTeamWriters) {
  TempDir dir("horror-serve-writers");
  ServeProcess serve(dir.path(), settingsFile(dir.path()).string());
  ASSERT_GT(serve.port(), 0);
  const int port = serve.port();
  const double load = seconds();
  const auto end = Clock::now() + std::chrono::duration<double>(load);
  std::atomic<long> stored{0}, refused{0}, unanswered{0}, readErrors{0};
  std::vector<std::vector<double>> latencies(16);
  std::vector<std::thread> threads;
  for (int w = 0; w < 16; ++w) {
    threads.emplace_back([&, w] {
      Phone phone("127.0.9." + std::to_string(1 + w), port);
      for (long n = 0; Clock::now() < end; ++n) {
        const int status = phone.send("PUT", teamPath(teamId(w, 0)), report(n).dump(), secretHeader(secretOf(w)));
        stored += status == 200;
        refused += status == 429;
        unanswered += status == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
  }
  for (int r = 0; r < 16; ++r) {
    threads.emplace_back([&, r] {
      httplib::Client db("127.0.0.1", port);
      db.set_keep_alive(true);
      db.set_tcp_nodelay(true);
      while (Clock::now() < end) {
        const auto t0 = Clock::now();
        auto a = db.Get("/pacakge/tarem_in/set/Mission%201.json");
        latencies[static_cast<std::size_t>(r)].push_back(ms(Clock::now() - t0));
        readErrors += !a || a->status != 200;
      }
    });
  }
  for (auto& t : threads) t.join();
  std::vector<double> all;
  for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  EXPECT_EQ(readErrors.load(), 0);
  EXPECT_EQ(unanswered.load(), 0);
  EXPECT_GT(stored.load(), 0);
  char figure[300];
  std::snprintf(figure, sizeof figure,
                "%.0f s: %ld reports stored, %ld refused (429, too soon); %zu mission reads, %ld errors, p50 %.2f ms, p99 "
                "%.2f ms",
                load, stored.load(), refused.load(), all.size(), readErrors.load(), percentile(all, 0.5),
                percentile(all, 0.99));
  recordFigure("serve", "mission reads of 16 clients beside 16 teams writing reports as often as allowed", figure,
               "p99 <= 10 ms");
}

TEST(ServeTeams, WrongOperatorLoginsAreThrottled) {
  TempDir dir("horror-serve-login");
  ServeProcess serve(dir.path(), settingsFile(dir.path()).string());
  ASSERT_GT(serve.port(), 0);
  Phone guesser("127.0.10.1", serve.port()), operatorPhone("127.0.10.2", serve.port());
  const std::string form = "Content-Type: application/x-www-form-urlencoded\r\n";
  std::map<int, int> statuses;
  int checkedBeforeThrottle = 0;
  bool throttled = false;
  for (int i = 0; i < 200; ++i) {
    const int status = guesser.send("POST", "/operator/login", "token=guess" + std::to_string(i), form);
    ++statuses[status];
    throttled = throttled || status == 429;
    if (!throttled) ++checkedBeforeThrottle;
  }
  EXPECT_LE(checkedBeforeThrottle, 10);
  EXPECT_EQ(statuses[401] + statuses[429], 200);
  EXPECT_EQ(operatorPhone.send("POST", "/operator/login", std::string("token=") + kToken, form), 303);
  char figure[200];
  std::snprintf(figure, sizeof figure,
                "throttled after %d; %d checked (401), %d refused unchecked (429); the right token from another address: "
                "logged in",
                checkedBeforeThrottle, statuses[401], statuses[429]);
  recordFigure("serve", "200 wrong operator logins from one address", figure, "throttled after at most 10");
}

}  // namespace
}  // namespace horror::test
