// `horror serve` against a hostile phone on the venue network and against many
// phones at once: each hostile request gets a 4xx, the server answers the next one
// and the data file stays as it was; slow connections, connect storms and huge
// bodies hold up nobody and stay within memory.
//
// HORROR_RELIABILITY_LOAD_SECONDS sets how long the loads run (default 2). The
// latency and memory figures go into docs/reliability.md with their bounds
// (scripts/reliability.sh); the tests check the outcomes, which load cannot change.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>

#include <httplib.h>

#include "Figures.h"
#include "RawSockets.h"
#include "support/HorrorProcess.h"
#include "platform/backends/server/CourseServer.h"

namespace horror::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Picks by nearest rank: the sample at position ceil(p * n), counted from 1, with no
// interpolation. For 10 samples and p = 0.99 that is ceil(9.9) = 10, index 9, so with few samples
// the p99 equals the maximum. p is a fraction above 0 and at most 1. The vector is taken by value
// because sorting must not disturb the caller's samples.
double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1)];
}

// Each client thread appends to a vector of its own, so recording a latency takes no lock. Call
// this only after the threads are joined.
std::vector<double> merged(const std::vector<std::vector<double>>& perClient) {
  std::vector<double> all;
  for (auto& l : perClient) all.insert(all.end(), l.begin(), l.end());
  return all;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The process id keeps test processes that run side by side apart, so names need only differ
// within one process. In the tests this object is declared before the server process, so it is
// destroyed after it and the directory outlives the server.
class TempDir {
 public:
  explicit TempDir(const std::string& name)
      : path_(fs::temp_directory_path() / (name + "-" + std::to_string(getpid()))) {
    // A directory left by an earlier process with the same id would otherwise pass its data file
    // on to this run.
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Builds a well-formed HTTP/1.1 request whose Content-Length always matches the body; the cases
// with wrong framing are therefore written out by hand. Only a GET without a body goes without the
// length, so a bare DELETE carries Content-Length: 0. Connection: close has the server end the
// connection after its answer. Each line in extraHeaders must bring its own CRLF.
std::string request(const std::string& method, const std::string& target, const std::string& body = {},
                    const std::string& extraHeaders = {}) {
  return method + " " + target + " HTTP/1.1\r\nHost: venue\r\nConnection: close\r\n" + extraHeaders +
         (body.empty() && method == "GET" ? "" : "Content-Length: " + std::to_string(body.size()) + "\r\n") +
         "\r\n" + body;
}

// ---- every row of the attack table, against the real binary ---------------------

TEST(ServeHardening, HostileRequestsAre4xxAndChangeNothing) {
  TempDir dir("horror-serve-hostile");
  const fs::path file = dir.path() / "course-db.json";
  // Bound to every address without a token: a token is made, kept owner-only, never printed.
  ServeProcess serve(dir.path(), {}, {}, {"--bind", "0.0.0.0"});
  ASSERT_GT(serve.port(), 0);
  const int port = serve.port();
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions; 0600 is read and write for the
  // owner and nothing for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "a new seeded data file must be owner-only";
  ASSERT_EQ(stat((dir.path() / "server-token").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Only the first 64 characters count as the token, so whatever follows them in the file stays
  // out of the URLs below. The size check catches a shorter file.
  const std::string token = readFile(dir.path() / "server-token").substr(0, 64);
  ASSERT_EQ(token.size(), 64u);
  // Taken after the server has seeded the file and before the first hostile request, so a later
  // byte for byte comparison shows any write that got through.
  const std::string before = readFile(file);

  // The brackets balance, so these 200,000 bytes are valid JSON and nesting depth alone is the
  // reason to refuse them. The next body is 15 << 20 = 15,728,640 bytes and never closes a
  // bracket.
  const std::string deep100k = std::string(100'000, '[') + std::string(100'000, ']');
  const std::string unclosed15m(15u << 20, '[');
  const std::string form(10'000, 'a');
  struct Case {
    const char* row;
    std::string raw;
    int status;  // expected
  } cases[] = {
      {"1: PATCH of a 100,000-deep body",
       request("PATCH", "/x.json?auth=" + token, deep100k, "Content-Type: application/json\r\n"), 400},
      {"2: DELETE of the root without the token", request("DELETE", "/.json"), 401},
      {"2: a write with a wrong token", request("PUT", "/x.json?auth=nope", "1"), 401},
      {"4: 15 MB of unclosed [", request("PUT", "/x.json?auth=" + token, unclosed15m), 400},
      {"6: invalid UTF-8 in a key", request("PUT", "/a%ff.json?auth=" + token, "1"), 400},
      {"6: invalid UTF-8 in a read", request("GET", "/a%ff.json"), 400},
      {"7: a form-urlencoded body over 8 KiB is no form", request("PUT", "/x.json?auth=" + token, form,
                                                                   "Content-Type: application/x-www-form-urlencoded\r\n"),
       400},
      {"9: two differing Content-Length headers",
       "PUT /x.json?auth=" + token + " HTTP/1.1\r\nHost: v\r\nContent-Length: 1\r\nContent-Length: 9\r\n\r\n1DELETE /",
       400},
      {"9: Content-Length with Transfer-Encoding",
       "PUT /x.json?auth=" + token +
           " HTTP/1.1\r\nHost: v\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n1\r\n1\r\n0\r\n\r\n",
       400},
      {"14: a path of 33 keys", request("PUT", "/" + [] {
                                   std::string p;
                                   for (int i = 0; i < 33; ++i) p += "d/";
                                   return p;
                                 }() + "x.json?auth=" + token,
                                        "1"),
       400},
      {"a header of 64 KB", request("GET", "/x.json", {}, "X-Big: " + std::string(64 * 1024, 'h') + "\r\n"), 431},
      {"garbage", "\x16\x03\x01 not http at all\r\n\r\n", 400},
  };
  // The cases share one server and run in order, so damage from one would show in the cases after
  // it as well. The follow-up read has two seconds, which a server still busy with the hostile
  // body would miss.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(statusOf(roundTrip(port, c.raw)), c.status);
    // The server answers the next request at once, and nothing was stored.
    const std::string next = roundTrip(port, request("GET", "/owner.json"), "127.0.0.1", std::chrono::seconds(2));
    EXPECT_EQ(statusOf(next), 200) << "the server did not answer the next request";
  }
  EXPECT_EQ(readFile(file), before) << "a refused request changed the data file";

  // 8: no spelling of a code path puts the code into the request log.
  for (const char* p : {"/secret_code%2Ftarem37.json", "/secret_code/tarem37.json", "//secret_code%2F%74arem37.json"})
    roundTrip(port, request("GET", p));
  // 14: an array and a path of 32 keys, as the hosted database answers them.
  std::string path32;
  // 31 levels here and the final x make 32 keys. These writes are meant to succeed and so must
  // come after the data file was compared with its first state.
  for (int i = 0; i < 31; ++i) path32 += "/d";
  EXPECT_EQ(statusOf(roundTrip(port, request("PUT", "/list.json?auth=" + token, R"(["a","b","c"])"))), 200);
  const std::string list = roundTrip(port, request("GET", "/list.json"));
  // The blank line that ends the headers is part of the search text, so the array has to stand at
  // the very start of the body.
  EXPECT_NE(list.find("\r\n\r\n[\"a\",\"b\",\"c\"]"), std::string::npos) << list;
  EXPECT_EQ(statusOf(roundTrip(port, request("PUT", path32 + "/x.json?auth=" + token, "1"))), 200);

  // The server is stopped before its output and its log are searched, so both cover the whole run,
  // including the accepted writes that carried the token.
  const std::string printed = serve.stop(SIGTERM);
  EXPECT_EQ(printed.find(token), std::string::npos) << "the token was printed";
  EXPECT_NE(printed.find("database_auth"), std::string::npos) << printed;
  const std::string log = readFile(dir.path() / "requests.log");
  // Shows that the reads of the code paths did reach the log; without it an empty log would pass
  // the next two checks. In the request paths %2F decodes to a slash and %74 to t, so all three
  // spellings name the same code.
  EXPECT_NE(log.find("secret_code"), std::string::npos) << "the code reads were not logged";
  EXPECT_EQ(log.find("tarem37"), std::string::npos) << log;
  EXPECT_EQ(log.find(token), std::string::npos);
  recordFigure("serve", "hostile requests over sockets (the attack table)",
               std::to_string(std::size(cases)) + " answered 4xx, next request answered, data file unchanged",
               "all 4xx, no effect");
}

// ---- slow clients -----------------------------------------------------------------

double loadSeconds() {
  // atof gives 0 for text that is no number, and the lower bound turns that, like any value under
  // 1, into one second. A value of 10 runs each timed load for 10 seconds.
  const char* v = std::getenv("HORROR_RELIABILITY_LOAD_SECONDS");
  return v ? std::max(1.0, std::atof(v)) : 2.0;
}

// A loopback address of its own for each group of `perAddress` connections.
std::string phone(int index, int perAddress, int net) {
  int a = index / perAddress;
  return "127.0." + std::to_string(net + a / 250) + "." + std::to_string(1 + a % 250);
}

TEST(ServeLoad, SlowConnectionsHoldUpNobody) {
  TempDir dir("horror-serve-slow");
  ServeProcess serve(dir.path());
  ASSERT_GT(serve.port(), 0);
  const int port = serve.port();
  const double seconds = loadSeconds();
  // 500 connections, 10 from each of 50 phones, each sending a header line a second.
  constexpr int kSlow = 500;
  std::vector<int> slow;
  // Only the request line is sent, without the blank line that ends the headers, so every one of
  // these requests stays incomplete and occupies its connection.
  for (int i = 0; i < kSlow; ++i) {
    int fd = connectFrom(phone(i, 10, 1), port);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(sendAll(fd, "GET /owner.json HTTP/1.1\r\n"));
    slow.push_back(fd);
  }
  std::atomic<bool> done{false};
  std::atomic<long> cutOff{0};
  // While this thread runs it alone touches the descriptors in slow; the test thread closes them
  // only after the join, so they need no lock.
  std::thread trickle([&] {
    while (!done) {
      for (int& fd : slow) {
        if (fd >= 0 && !sendAll(fd, "X-Slow: 1\r\n")) {
          ++cutOff;  // the request deadline closed it: a new one takes its place
          close(fd);
          // fd is a reference into slow, so its distance from the start is the connection's index,
          // and the replacement comes from the same address as the one cut off. If connecting
          // fails the slot keeps a negative value and is skipped from then on.
          fd = connectFrom(phone(static_cast<int>(&fd - slow.data()), 10, 1), port);
          if (fd >= 0) sendAll(fd, "GET /owner.json HTTP/1.1\r\n");
        }
      }
      // Ten short sleeps add up to the second between header lines, yet done is noticed after
      // about 100 ms.
      for (int i = 0; i < 10 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  // 16 normal phones, reads and writes on kept-alive connections.
  std::atomic<long> errors{0}, requests{0};
  // Sized before the threads start, because growing the outer vector while they append to their
  // own entries would move those entries.
  std::vector<std::vector<double>> latencies(16);
  std::vector<std::thread> normal;
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  for (int c = 0; c < 16; ++c) {
    normal.emplace_back([&, c] {
      httplib::Client db("127.0.0.1", port);
      db.set_keep_alive(true);
      db.set_tcp_nodelay(true);
      // One request in ten is a write: i = 9, 19, 29 and so on. Every client writes to its own
      // key, so no two of them compete for the same value.
      for (long i = 0; Clock::now() < end; ++i) {
        const auto t0 = Clock::now();
        auto r = i % 10 == 9 ? db.Put("/load/c" + std::to_string(c) + ".json", std::to_string(i), "application/json")
                             : db.Get("/pacakge/pk/set/Mission%203.json");
        latencies[static_cast<std::size_t>(c)].push_back(ms(Clock::now() - t0));
        ++requests;
        // r is empty when no answer arrived at all, so that test has to come before the status is
        // read. Failed requests keep their latency sample too.
        if (!r || r->status != 200) ++errors;
      }
    });
  }
  // The normal clients are joined first, so the slow connections press on the server until the
  // last measured request is finished.
  for (auto& t : normal) t.join();
  done = true;
  trickle.join();
  for (int fd : slow)
    if (fd >= 0) close(fd);
  const std::vector<double> all = merged(latencies);
  const double p99 = percentile(all, 0.99);
  // Only the errors decide the test. The latencies depend on how busy the machine is and are
  // recorded as figures beside their bound.
  EXPECT_EQ(errors.load(), 0);
  char figure[300];
  std::snprintf(figure, sizeof figure,
                "%ld requests in %.0f s, %ld errors, p50 %.2f ms, p99 %.2f ms (%ld slow connections cut off by the "
                "request deadline)",
                requests.load(), seconds, errors.load(), percentile(all, 0.5), p99, cutOff.load());
  recordFigure("serve", "500 slow connections (a header line a second) while 16 clients read and write", figure,
               "0 errors, p99 <= 50 ms");
}

// `horror serve` as shipped (file-backed, each write durable before its answer):
// 64 kept-alive clients, 90 % reads of a mission and 10 % writes.
TEST(ServeLoad, ShippedServerUnderMixedLoad) {
  TempDir dir("horror-serve-mixed");
  ServeProcess serve(dir.path());
  ASSERT_GT(serve.port(), 0);
  const double seconds = loadSeconds();
  constexpr int kClients = 64;
  std::atomic<long> errors{0}, requests{0}, writes{0};
  std::mutex reasonsMutex;
  std::vector<std::string> reasons;
  std::vector<std::vector<double>> latencies(kClients);
  std::vector<std::thread> threads;
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  for (int c = 0; c < kClients; ++c) {
    threads.emplace_back([&, c] {
      httplib::Client db("127.0.0.1", serve.port());
      db.set_keep_alive(true);
      db.set_tcp_nodelay(true);
      // A stalled disk on a busy machine can hold a durable write for seconds; the
      // check is that every request is answered, the latency figure shows how fast.
      db.set_read_timeout(std::chrono::seconds(30));
      for (long i = 0; Clock::now() < end; ++i) {
        const auto t0 = Clock::now();
        // Adding the client number spreads the writes over the rounds: client 0 writes at i = 0,
        // client 3 at i = 7. At i = 0 only clients 0, 10, 20 and so on write, 7 of the 64, instead
        // of all of them together.
        const bool write = (i + c) % 10 == 0;
        auto r = write ? db.Put("/load/c" + std::to_string(c) + ".json", std::to_string(i), "application/json")
                       : db.Get("/pacakge/tarem_in/set/Mission%201.json");
        latencies[static_cast<std::size_t>(c)].push_back(ms(Clock::now() - t0));
        ++requests;
        writes += write;
        // A read must also bring at least 100 bytes, so a 200 with null or an almost empty body
        // counts as an error.
        if (!r || r->status != 200 || (!write && r->body.size() < 100)) {
          ++errors;
          std::lock_guard lock(reasonsMutex);
          reasons.push_back(!r ? "client error " + httplib::to_string(r.error())
                               : "status " + std::to_string(r->status) + " " + r->body.substr(0, 80));
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  const std::vector<double> all = merged(latencies);
  const double p99 = percentile(all, 0.99);
  // The threads are joined by now, so reasons can be read without its mutex. The first reason is
  // enough to explain a failure.
  EXPECT_EQ(errors.load(), 0) << (reasons.empty() ? std::string() : reasons.front());
  char figure[300];
  std::snprintf(figure, sizeof figure, "%ld requests (%ld durable writes) in %.0f s, %ld errors, p50 %.2f ms, p99 %.2f ms, max %.1f ms",
                requests.load(), writes.load(), seconds, errors.load(), percentile(all, 0.5), p99, percentile(all, 1.0));
  recordFigure("serve", "horror serve as shipped: 64 kept-alive clients, 90 % reads, 10 % writes", figure,
               "0 errors, p99 <= 50 ms");
}

// The deadline covers a whole request, not the gaps between its bytes, and one
// address gets only so many connections; another address is served meanwhile.
TEST(ServeLoad, RequestDeadlineAndConnectionsPerAddress) {
  // The server runs inside the test process here so that the limits can be set low: four
  // connections are quickly filled, and a deadline of 600 ms passes well within the five seconds
  // the loop allows. Port 0 lets the system pick a free port, which is read back after the start.
  HttpServer::Limits limits;
  limits.maxConnectionsPerClient = 4;
  limits.requestDeadline = std::chrono::milliseconds(600);
  CourseServer server({.port = 0, .limits = limits, .log = [](std::string_view) {}});
  std::string error;
  ASSERT_TRUE(server.start(error)) << error;
  const int port = server.port();

  int trickler = connectFrom("127.0.4.1", port);
  ASSERT_TRUE(sendAll(trickler, "GET /owner.json HTTP/1.1\r\n"));
  const auto t0 = Clock::now();
  bool open = true;
  while (open && Clock::now() - t0 < std::chrono::seconds(5)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Two things end the loop: a send that fails because the connection is closed, or any answer
    // arriving within the 1 ms read. Bytes go out every 100 ms, so a limit on idle time alone
    // would never fire.
    open = sendAll(trickler, "X: 1\r\n") && readAll(trickler, std::chrono::milliseconds(1)).empty();
  }
  const double cut = ms(Clock::now() - t0);
  close(trickler);
  EXPECT_FALSE(open) << "a byte every 100 ms kept the request open";
  RecordProperty("cut_off_ms", static_cast<int>(cut));

  std::vector<int> held;
  // These four connections send nothing; they only use up the address's allowance. The pause after
  // them gives the server time to accept and count them before the fifth arrives.
  for (int i = 0; i < 4; ++i) held.push_back(connectFrom("127.0.4.2", port));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(statusOf(roundTrip(port, request("GET", "/owner.json"), "127.0.4.2", std::chrono::seconds(1))), 0)
      << "a fifth connection from one address was served";
  EXPECT_EQ(statusOf(roundTrip(port, request("GET", "/owner.json"), "127.0.4.3")), 200);
  for (int fd : held) close(fd);
  // The server has to notice the four closed connections before it can free their places.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(statusOf(roundTrip(port, request("GET", "/owner.json"), "127.0.4.2")), 200) << "the address was not let in again";
}

// ---- many connections at once ------------------------------------------------------

TEST(ServeLoad, TwoThousandSimultaneousConnects) {
  TempDir dir("horror-serve-storm");
  ServeProcess serve(dir.path());
  ASSERT_GT(serve.port(), 0);
  constexpr int kConnects = 2000;
  const std::string get = request("GET", "/owner.json");
  // One connection of the storm. start is taken before the connect, so ms covers connecting,
  // waiting and the whole answer. sent chooses what poll waits for; done means that the descriptor
  // is closed and must not be used again.
  struct Conn {
    int fd;
    Clock::time_point start;
    std::string got;
    bool sent = false, done = false;
    double ms = 0;
  };
  std::vector<Conn> conns;
  conns.reserve(kConnects);
  for (int i = 0; i < kConnects; ++i) {
    auto start = Clock::now();
    int fd = connectFrom(phone(i, 40, 10), serve.port(), true);
    ASSERT_GE(fd, 0) << "connect " << i;
    conns.push_back(Conn{fd, start, {}, false, false, 0});
  }
  int left = kConnects;
  const auto give_up = Clock::now() + std::chrono::seconds(40);
  while (left > 0 && Clock::now() < give_up) {
    // Both lists are rebuilt in every round and match index for index. Finished connections are
    // left out because their descriptors are closed and the system may hand out the same numbers
    // again.
    std::vector<pollfd> polls;
    std::vector<Conn*> who;
    for (auto& c : conns) {
      if (c.done) continue;
      polls.push_back({c.fd, static_cast<short>(c.sent ? POLLIN : POLLOUT), 0});
      who.push_back(&c);
    }
    // A timeout and an interrupted call both lead back to the loop condition, which checks the 40
    // second limit.
    if (poll(polls.data(), polls.size(), 100) <= 0) continue;
    for (std::size_t i = 0; i < polls.size(); ++i) {
      Conn& c = *who[i];
      if (!polls[i].revents) continue;
      auto finish = [&] {
        c.done = true;
        c.ms = ms(Clock::now() - c.start);
        close(c.fd);
        --left;
      };
      if (!c.sent) {
        // The request is short enough for the empty send buffer of a new connection, so a partial
        // send is treated like a failure: the connection finishes without an answer and is missing
        // from the count. MSG_NOSIGNAL turns a write to a closed connection into an error instead
        // of a SIGPIPE that would end the test process.
        c.sent = send(c.fd, get.data(), get.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(get.size());
        if (!c.sent) finish();
        continue;
      }
      char buf[4096];
      ssize_t n = recv(c.fd, buf, sizeof buf, 0);
      if (n > 0) c.got.append(buf, static_cast<std::size_t>(n));
      // The end of the stream marks the end of the answer, which works because the request asked
      // for Connection: close. A receive error finishes the connection too, and the status check
      // then judges what had arrived.
      if (n <= 0) finish();
    }
  }
  std::vector<double> times;
  int answered = 0;
  for (auto& c : conns) {
    if (!c.done) close(c.fd);
    answered += statusOf(c.got) == 200;
    // A connection that never finished is entered with the full 40 seconds, so it pulls the
    // percentiles up instead of dropping out of them.
    times.push_back(c.done ? c.ms : 40'000.0);
  }
  const double p99 = percentile(times, 0.99);
  EXPECT_EQ(answered, kConnects);
  char figure[200];
  std::snprintf(figure, sizeof figure, "%d / %d answered; connect to answer p50 %.1f ms, p99 %.1f ms, max %.1f ms",
                answered, kConnects, percentile(times, 0.5), p99, percentile(times, 1.0));
  recordFigure("serve", "2,000 simultaneous connects", figure, "p99 <= 1 s");
}

// ---- memory under huge bodies --------------------------------------------------------

TEST(ServeLoad, HugeHostileBodiesStayWithinMemory) {
  TempDir dir("horror-serve-rss");
  ServeProcess serve(dir.path());
  ASSERT_GT(serve.port(), 0);
  // Read before the load as the idle figure. The later reading is a peak as well, so it covers
  // both rounds of bodies.
  const long baseline = serve.peakRssKb();
  // 16 at once of 15 MB of unclosed [, then 16 at once of a 15 MB unclosed string.
  std::map<int, int> statuses;
  std::mutex m;
  for (const char fill : {'[', 'a'}) {
    std::vector<std::thread> senders;
    for (int i = 0; i < 16; ++i) {
      senders.emplace_back([&, i] {
        int fd = connectFrom(phone(i, 1, 20), serve.port());
        // 15,728,640 bytes are exactly 60 chunks of 262,144. The size must stay a multiple of the
        // chunk, or the loop would send more than Content-Length announced.
        const std::size_t size = 15u << 20;
        std::string head = "PUT /x.json HTTP/1.1\r\nHost: v\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n";
        std::string chunk(256 * 1024, fill);
        // Only the first chunk opens the string; after it is sent the quote becomes a plain a,
        // since a second quote would close the string.
        if (fill == 'a') chunk[0] = '"';
        bool ok = sendAll(fd, head);
        for (std::size_t sent = 0; ok && sent < size; sent += chunk.size()) {
          ok = sendAll(fd, chunk);
          if (fill == 'a') chunk[0] = 'a';
        }
        // The answer is read even when sending broke off, because the server may refuse a body
        // before all of it has arrived.
        int status = statusOf(readAll(fd, std::chrono::seconds(10)));
        close(fd);
        std::lock_guard lock(m);
        ++statuses[status];
      });
    }
    for (auto& t : senders) t.join();
  }
  const long peak = serve.peakRssKb();
  EXPECT_EQ(statusOf(roundTrip(serve.port(), request("GET", "/owner.json"))), 200);
  std::string answers;
  for (auto& [s, n] : statuses) {
    // Either refusal is accepted, 400 for the body or 503. A sender that got no status at all is
    // counted under another key and fails here.
    EXPECT_TRUE(s == 400 || s == 503) << "status " << s << " x" << n;
    answers += " " + std::to_string(n) + "x " + std::to_string(s) + ";";
  }
  char figure[300];
  std::snprintf(figure, sizeof figure, "peak RSS %ld MB (%ld MB idle); answers:%s", peak / 1024, baseline / 1024,
                answers.c_str());
  recordFigure("serve", "16 parallel 15 MB bodies of unclosed [, then 16 of an unclosed string", figure,
               "peak RSS <= 200 MB, all refused");
}

}  // namespace
}  // namespace horror::test
