// The venue server under load and abuse: many phones at once on loopback
// (downloads, writes and one-time-code checks mixed), malformed requests, a kill
// during writes, and brute force against the one-time code.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <regex>
#include <thread>

#include "support/TitleFixture.h"
#include "Figures.h"
#include "RawSockets.h"
#include "support/HorrorProcess.h"
#include "platform/services/Log.h"
#include "platform/backends/localdb/DatabaseTree.h"
#include "platform/backends/otp/OtpEndpoint.h"
#include "platform/backends/server/CourseServer.h"

namespace horror::test {
namespace {

using Clock = std::chrono::steady_clock;

// Keys one venue, venue1, with twenty 0x5a bytes. The one-time-code test builds its own Totp from
// the same bytes, so the two must change together or its right codes stop matching.
OtpSecrets venueSecrets() {
  OtpSecrets s;
  s.set("venue1", std::vector<std::uint8_t>(20, 0x5a));
  return s;
}

// Written by hand with the boundary B, which has to agree with kMultipartType below; the
// malformed-request test also sends this same body under a header that names no boundary.
std::string multipart(const std::string& code) {
  return "--B\r\nContent-Disposition: form-data; name=\"SECRET_CODE\"\r\n\r\n" + code + "\r\n--B--\r\n";
}
const char* kMultipartType = "multipart/form-data; boundary=B";

// Nearest-rank percentile: sorts its own copy, takes rank ceil(p * n) and subtracts 1 for the
// index. With 10 samples, p = 0.99 gives rank 10, index 9 (the slowest), and p = 0.50 gives index
// 4. No samples give 0; p has to be above 0, since rank 0 has no index.
double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(std::ceil(p * v.size())) - 1)];
}

// ---- load -----------------------------------------------------------------------

void runLoad(int clients, double seconds) {
  // Port 0 lets the system choose a free port, so parallel runs do not collide; the clients ask
  // server.port() for the real one.
  CourseServer server({.port = 0, .log = [](std::string_view) {}});
  std::string error;
  ASSERT_TRUE(server.start(error)) << error;
  // Seeded through handle() before any client starts, because the reads below count as errors
  // unless they find nodes of this tree.
  ASSERT_EQ(server.handle("PUT", "/.json", {}, sampleTree().dump()).status, 200);
  Log log;
  log.setStderr(false);
  // Load, not abuse: every client shares 127.0.0.1, so the wrong-code throttle is opened wide.
  OtpEndpointOptions wide;
  wide.maxWrongPerWindow = 1 << 30;
  // Both limits have to be raised: each client's code checks name the same venue as well as coming
  // from the same address, and a "throttled" answer would be counted as an error.
  wide.maxWrongPerVenuePerWindow = 1 << 30;
  OtpEndpoint otp(venueSecrets(), log, wide);
  httplib::Server otpHttp;
  otp.mount(otpHttp);
  otpHttp.set_tcp_nodelay(true);  // as the course server: no delayed-ACK waits on kept-alive connections
  // After 100 requests the server closes a kept-alive connection, so the clients meet closed
  // connections during a normal run; the retry below absorbs them.
  otpHttp.set_keep_alive_max_count(100);
  // httplib keeps a worker on a connection for as long as it is kept alive, so a pool smaller than
  // the number of clients would leave some of them queued and distort the latencies. The server
  // takes ownership of the returned pool.
  otpHttp.new_task_queue = [clients] { return new httplib::ThreadPool(static_cast<std::size_t>(clients)); };
  // Binding happens here, before the thread starts, so that the port is known to the clients; the
  // thread then only accepts and serves.
  const int otpPort = otpHttp.bind_to_any_port("127.0.0.1");
  std::thread otpThread([&] { otpHttp.listen_after_bind(); });
  while (!otpHttp.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  std::atomic<long> requests{0}, errors{0}, retries{0};
  std::mutex kindsMutex;
  std::map<std::string, int> kinds;  // what the failed requests got
  // Sized before the threads start, so each client appends to its own inner vector without a lock.
  // They are merged only after the joins.
  std::vector<std::vector<double>> latencies(static_cast<std::size_t>(clients));
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    // The client number is captured by value because the loop goes on changing it; the rest is
    // captured by reference and outlives the threads, which are joined in this function.
    threads.emplace_back([&, c] {
      // Kept-alive connections, as the phones' REST client keeps its own.
      httplib::Client db("127.0.0.1", server.port());
      httplib::Client otpClient("127.0.0.1", otpPort);
      db.set_keep_alive(true);
      otpClient.set_keep_alive(true);
      db.set_tcp_nodelay(true);  // as libcurl does by default
      otpClient.set_tcp_nodelay(true);
      for (long i = 0; Clock::now() < end; ++i) {
        // Taken before the retry helper runs, so the latency of a retried request includes the
        // failed first attempt.
        const auto t0 = Clock::now();
        bool ok = false;
        std::string why;
        auto describe = [&why](const httplib::Result& r, const char* what) {
          why = std::string(what) + (r ? " HTTP " + std::to_string(r->status) : " " + httplib::to_string(r.error()));
        };
        // A kept-alive connection the server has just closed fails the next request
        // before it is sent; libcurl (the phones' client) then retries once on a new
        // connection, httplib's client does not, so the test does it and counts it.
        auto retry = [&retries](auto request) {
          auto r = request();
          // An empty result means that no HTTP answer arrived. An error status such as 500 is
          // still a result, so it is not retried and counts as an error, as does a second failure
          // to get an answer.
          if (!r) {
            ++retries;
            r = request();
          }
          return r;
        };
        // Eight rounds make four reads, two writes and two code checks. Of the reads, i = 0
        // fetches the secret code, and i = 1, 4 and 5 fetch the mission.
        switch (i % 4) {
          case 0:  // the download's reads
          case 1: {
            auto r = retry(
                [&] { return db.Get(i % 8 == 0 ? "/secret_code/abc123.json" : "/pacakge/pk/set/Mission%203.json"); });
            // A 200 is not enough: a body of two characters or fewer, such as {}, means the seeded
            // node was not delivered.
            ok = r && r->status == 200 && r->body.size() > 2;
            describe(r, "read");
            break;
          }
          case 2: {
            // Each client overwrites a key of its own, so the writes contend for the server and
            // not for one value.
            auto r = retry(
                [&] { return db.Put("/load/c" + std::to_string(c) + ".json", std::to_string(i), "application/json"); });
            ok = r && r->status == 200;
            describe(r, "write");
            break;
          }
          default: {
            auto r = retry(
                [&] { return otpClient.Post("/venue1/horror_otp_player.php", multipart("000000"), kMultipartType); });
            // Any real verdict passes, since the load run is about being answered. "000000" could
            // happen to be the current code, hence "success", and a repeat of it would then be
            // "refused".
            ok = r && r->status == 200 && (r->body == "fail" || r->body == "success" || r->body == "refused");
            describe(r, "code check");
          }
        }
        latencies[static_cast<std::size_t>(c)].push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        ++requests;
        if (!ok) {
          ++errors;
          std::lock_guard lock(kindsMutex);
          ++kinds[why];
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  // The clients are already joined, so nothing is cut off. stop() makes listen_after_bind()
  // return, and the join must follow before the endpoint and log that the thread uses go out of
  // scope.
  otpHttp.stop();
  otpThread.join();
  server.stop();
  std::vector<double> all;
  for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  std::string kindList;
  for (auto& [k, n] : kinds) kindList += " " + k + " x" + std::to_string(n) + ";";
  EXPECT_EQ(errors.load(), 0) << kindList;
  EXPECT_GT(requests.load(), clients);
  char figure[400];
  // snprintf cuts the text at 399 characters, so a long list of error kinds may be shortened in
  // the figure; the failure message above carries it whole.
  std::snprintf(
      figure, sizeof figure,
      "%ld requests in %.0f s, %ld errors%s (%ld retried on a closed kept-alive connection), p50 %.2f ms, p99 %.2f ms",
      requests.load(), seconds, errors.load(), kindList.c_str(), retries.load(), percentile(all, 0.50),
      percentile(all, 0.99));
  recordFigure("serve", std::to_string(clients) + " concurrent clients, mixed reads/writes/code checks", figure,
               "0 errors");
}

TEST(ServeLoad, ConcurrentClientsGetNoErrors) {
  // Unset, non-numeric, zero or negative values fall back to one second.
  const double seconds = envCount("HORROR_RELIABILITY_LOAD_SECONDS", 1);
  runLoad(16, seconds);
  // The variable's presence is what counts, even with an empty value; the 64-client run comes on
  // top of the 16-client one.
  if (std::getenv("HORROR_RELIABILITY_FULL")) runLoad(64, seconds);
}

// ---- malformed requests -----------------------------------------------------------

TEST(ServeAbuse, MalformedRequestsAre4xxAndChangeNothing) {
  // The server is loaded but not started: requests go straight to handle(), so an HTTP client
  // cannot tidy or reject them first. The body limit is 65,536 bytes, small enough to exceed
  // cheaply.
  CourseServer server({.bodyLimit = 1u << 16, .log = [](std::string_view) {}});
  std::string error;
  ASSERT_TRUE(server.load(error)) << error;
  ASSERT_EQ(server.handle("PUT", "/.json", {}, sampleTree().dump()).status, 200);
  // The whole tree as text, compared again after the refused requests, so a partial write anywhere
  // in it would show.
  const std::string before = server.handle("GET", "/.json", {}, "").body;

  // Forty "d" keys plus the final "x" make a path of 41 keys, and the body below nests 40 objects
  // around a 1; both pass the depth of 32.
  std::string deep = "/";
  for (int i = 0; i < 40; ++i) deep += "d/";
  std::string deepBody = "1";
  for (int i = 0; i < 40; ++i) deepBody = "{\"d\":" + deepBody + "}";
  struct Case {
    const char* name;
    const char* method;
    std::string path;
    std::string body;
  };
  // Each row is meant to be wrong in one way, so a failure names its rule. Rows about size go past
  // the limit: 769 key bytes against 768, and a 131,074-byte body (quotes included) against
  // 65,536.
  const Case cases[] = {
      {"no .json", "GET", "/secret_code", ""},
      {"dot-dot", "PUT", "/../x.json", "1"},
      {"encoded dot-dot", "PUT", "/%2e%2e/x.json", "1"},
      {"key with .", "PUT", "/a.b/c.json", "1"},
      {"key with $", "PUT", "/a$b.json", "1"},
      {"key with #", "PUT", "/a%23b.json", "1"},
      {"key with [", "PUT", "/a%5Bb.json", "1"},
      {"key with ]", "PUT", "/a%5Db.json", "1"},
      {"control character", "PUT", "/a%01b.json", "1"},
      {"key over 768 bytes", "PUT", "/" + std::string(769, 'k') + ".json", "1"},
      {"path deeper than 32", "PUT", deep + "x.json", "1"},
      {"body deeper than 32", "PUT", "/deep.json", deepBody},
      {"body key with /", "PUT", "/x.json", R"({"a/b": 1})"},
      {"body key with .", "PATCH", "/x.json", R"({"a.b": 1})"},
      {"body not JSON", "PUT", "/x.json", "{not json"},
      {"body empty", "POST", "/x.json", ""},
      {"PATCH of a non-object", "PATCH", "/x.json", "[1,2]"},
      {"oversized body", "PUT", "/x.json", "\"" + std::string(1u << 17, 'z') + "\""},
      {"unknown method", "BREW", "/x.json", "1"},
  };
  for (const Case& c : cases) {
    auto r = server.handle(c.method, c.path, {}, c.body);
    // The range shuts out 5xx as well as success: bad input has to be recognised as the client's
    // mistake, not end in a server error.
    EXPECT_GE(r.status, 400) << c.name;
    EXPECT_LT(r.status, 500) << c.name;
  }
  EXPECT_EQ(server.handle("GET", "/.json", {}, "").body, before) << "a refused request changed the tree";

  // Broken multipart at the one-time-code endpoint.
  Log log;
  log.setStderr(false);
  OtpEndpoint otp(venueSecrets(), log);
  // In order: no closing boundary, no multipart structure, a well-formed body whose header lacks
  // the boundary, another content type, a part without a name, and 20,000 dashes that resemble the
  // start of a boundary.
  const std::pair<const char*, std::string> bodies[] = {
      {"multipart/form-data; boundary=B", "--B\r\nContent-Disposition: form-data; name=\"SECRET_CODE\"\r\n\r\n123"},
      {"multipart/form-data; boundary=B", "garbage"},
      {"multipart/form-data", multipart("123456")},
      {"text/plain", "SECRET_CODE=123456"},
      {"multipart/form-data; boundary=B", "--B\r\nContent-Type: text/plain\r\n\r\nx\r\n--B--\r\n"},
      {"multipart/form-data; boundary=B", std::string(20000, '-')},
  };
  for (auto& [type, body] : bodies) {
    auto r =
        otp.handle({.venue = "venue1", .contentType = type, .body = body, .clientAddress = "10.0.0.9", .now = 1000});
    EXPECT_GE(r.status, 400) << body.substr(0, 40);
    EXPECT_LT(r.status, 500) << body.substr(0, 40);
  }
  recordFigure("serve", "malformed requests (course server and code endpoint)",
               std::to_string(std::size(cases) + std::size(bodies)) + " answered 4xx, tree unchanged",
               "all 4xx, no effect");
}

// ---- kill during writes -----------------------------------------------------------

TEST(ServeAbuse, KillDuringWritesLosesNoAcknowledgedWrite) {
  const int kills = envCount("HORROR_RELIABILITY_SERVE_KILLS", 3);
  int whole = 0;
  long acknowledged = 0, missing = 0;
  for (int k = 0; k < kills; ++k) {
    // The name is the same in each round of this process, so it is emptied first; a file left from
    // an earlier round could otherwise pass for this round's writes.
    const auto dir = std::filesystem::temp_directory_path() / ("horror-serve-kill-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ServeProcess serve(dir);
    ASSERT_GT(serve.port(), 0);
    // Each writer puts new keys; a key whose PUT was answered 200 must be in the file.
    std::atomic<bool> stop{false};
    std::atomic<long> writes{0};
    // One list per writer, filled without a lock and read only after the joins.
    std::vector<std::vector<long>> acked(4);
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w) {
      writers.emplace_back([&, w] {
        httplib::Client c("127.0.0.1", serve.port());
        c.set_connection_timeout(1);
        c.set_keep_alive(true);
        for (long i = 0; !stop; ++i) {
          // A key is never reused, so a lost write cannot be hidden by a later one to the same
          // place. Only a 200 is recorded; a PUT cut off by the kill may or may not be in the
          // file, and neither counts against the server.
          if (auto r = c.Put("/load/w" + std::to_string(w) + "/k" + std::to_string(i) + ".json",
                             json{{"i", i}, {"pad", std::string(64, 'p')}}.dump(), "application/json");
              r && r->status == 200)
            acked[static_cast<std::size_t>(w)].push_back(i), ++writes;
        }
      });
    }
    // Counted from the writes already acknowledged: round 0 waits for 20 more, round 1 for 57,
    // round 2 for 94. The remainder keeps the extra wait below 220 however many rounds are asked
    // for.
    const long target = writes + 20 + (k * 37) % 200;  // a different moment each time
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The ten-second cap keeps a stalled server from hanging the test; the kill then goes ahead
    // with fewer writes.
    while (writes < target && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    // The kill comes before the writers are told to stop, so that requests are still in flight
    // when the process dies. The other order would let the writes drain first and test nothing.
    serve.stop(SIGKILL);
    stop = true;
    for (auto& t : writers) t.join();
    std::string err;
    // Reads the file itself without restarting the server, so no recovery at startup can help.
    // What the process had handed to the system survives SIGKILL, so this covers a killed process,
    // not a power cut.
    auto tree = DatabaseTree::loadFile((dir / "course-db.json").string(), err);
    EXPECT_TRUE(tree) << err;
    if (tree) {
      EXPECT_TRUE(tree->contains("secret_code")) << "the course was lost";
      whole += tree->contains("secret_code");
      for (int w = 0; w < 4; ++w) {
        for (long i : acked[static_cast<std::size_t>(w)]) {
          ++acknowledged;
          // Walks down one key at a time, for example load, w2, k17. A missing step leaves a null
          // pointer, and the break keeps the next step from following it. Presence is checked, not
          // the stored value.
          const json* node = &*tree;
          for (const std::string& key : {std::string("load"), "w" + std::to_string(w), "k" + std::to_string(i)}) {
            node = node->is_object() && node->contains(key) ? &node->at(key) : nullptr;
            if (!node) break;
          }
          if (!node) ++missing;
        }
      }
    }
    std::filesystem::remove_all(dir);
  }
  EXPECT_EQ(missing, 0) << "acknowledged writes lost";
  recordFigure("serve", "SIGKILL of horror serve during parallel writes",
               std::to_string(whole) + " / " + std::to_string(kills) + " files whole; " + std::to_string(missing) +
                   " of " + std::to_string(acknowledged) + " acknowledged writes missing",
               "all whole, none missing");
}

// ---- one-time codes ---------------------------------------------------------------

TEST(OneTimeCode, BruteForceIsThrottledReplayRefusedSkewBounded) {
  Log log;
  log.setStderr(false);
  // A simulated clock: check() captures it by reference and passes it with each request, so an
  // hour of guessing needs no waiting and gives the same codes on each run.
  std::int64_t now = 1'700'000'000;
  OtpEndpointOptions options;
  OtpEndpoint otp(venueSecrets(), log, options);
  // Shares the endpoint's secret and its code options; with either different, the codes computed
  // here would not be the ones it expects.
  Totp totp(std::vector<std::uint8_t>(20, 0x5a), options.totp);
  auto check = [&](const std::string& code, const char* client = "10.0.0.7") {
    const std::string body = multipart(code);
    return otp
        .handle({.venue = "venue1", .contentType = kMultipartType, .body = body, .clientAddress = client, .now = now})
        .body;
  };
  // One address guessing ten times a second for an hour; never the right code.
  long examined = 0, throttled = 0;
  // 36,000 ticks with the clock moving on every tenth make 3,600 simulated seconds.
  for (int tick = 0; tick < 36'000; ++tick) {
    if (tick % 10 == 0) ++now;
    std::string guess = totp.codeAt(now) == "000000" ? "000001" : "000000";
    std::string r = check(guess);
    (r == "throttled" ? throttled : examined)++;
    ASSERT_NE(r, "success");
  }
  // The extra window allows for an hour that does not start on a window's edge. With a window of
  // 60 seconds and 5 wrong codes, say, the bound would be (60 + 1) * 5 = 305.
  EXPECT_LE(examined, (3600 / options.throttleWindowSeconds + 1) * options.maxWrongPerWindow);
  // Each examined guess matches one of at most 3 accepted steps out of 10^6 codes.
  const double hit = 1 - std::pow(1 - 3e-6, static_cast<double>(examined));
  char figure[160];
  std::snprintf(figure, sizeof figure, "%ld guesses examined an hour (%ld throttled); chance of a hit %.4f %%",
                examined, throttled, hit * 100);
  recordFigure("one-time code", "brute force from one address for an hour", figure, "throttled");

  // Another address is not held up by the first one's throttle; a right code works once.
  now += 120;
  const std::string right = totp.codeAt(now);
  // The order matters: the first use spends the code, and the two repeats must be refused from the
  // same address and from a new one, which shows that the spent code is remembered apart from the
  // client.
  EXPECT_EQ(check(right, "10.0.0.8"), "success");
  EXPECT_EQ(check(right, "10.0.0.8"), "refused");
  EXPECT_EQ(check(right, "10.0.0.9"), "refused") << "replay from another phone";

  struct Skew {
    int seconds;
    const char* want;
  };
  int i = 0;
  // Each row plays a phone whose clock is off by that many seconds, by computing the code for the
  // shifted time while the endpoint is still given the true one.
  for (Skew s : {Skew{30, "success"}, Skew{-30, "success"}, Skew{90, "fail"}, Skew{-90, "fail"}}) {
    now += 600;  // a fresh step, later than every accepted one
    const std::string client = "10.0.1." + std::to_string(i++);
    EXPECT_EQ(check(totp.codeAt(now + s.seconds), client.c_str()), s.want) << "skew " << s.seconds;
  }
  recordFigure("one-time code", "replay refused; clock skew +-30 s accepted, +-90 s refused", "as stated", "as stated");
}

}  // namespace
}  // namespace horror::test
