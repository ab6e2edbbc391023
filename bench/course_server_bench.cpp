// The course server as `horror serve` runs it (file-backed, every write durable
// before its answer, the request log buffered into a file) against a bare
// cpp-httplib handler that answers the same mission node as a fixed string (its
// thread pool as large as the client count, so it never runs short of threads),
// measured in the same run, interleaved in rounds:
//   Get/16, Get/64   GET of a mission node (25 text keys)
//   Mixed/64         90 % such reads, 10 % PUTs of a small value
// Clients are threads on warm kept-alive loopback connections (connected before the
// clock starts, so a connect stall is not what is measured). Prints requests/s and
// p99 of each and the ratio. HORROR_BENCH_SECONDS: seconds per server per case
// (default 1; 60 for the figures in docs/reliability.md).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/backends/server/CourseServer.h"
#include "platform/backends/server/RequestLog.h"

namespace {

using horror::json;
using Clock = std::chrono::steady_clock;
// The space is percent-encoded because the clients send this text as the request target. The PUT
// that seeds the node in serverVersusBare spells out the same path, so the two must change
// together, odd spelling included.
const char* kPath = "/pacakge/bench/set/Mission%202.json";

json missionNode() {
  json m = json::object();
  const char* keys[] = {"title2", "point2", "ar2", "tScene2", "lat2", "lon2", "loc_Image2", "loc_String2",
                        "isImage2", "spell01_Image_loc2", "spell01_answer2", "spell01_answer_loc2",
                        "spell01_image_on_board2", "spell01_loc2", "spell02_image_loc2", "spell02_loc2",
                        "spell03_image_loc2", "spell03_loc2", "spell03_description2", "extra1", "extra2",
                        "extra3", "extra4", "extra5", "extra6"};
  for (const char* k : keys) m[k] = std::string("목적지 설명 텍스트 ") + k;
  // These two replace values set by the loop, so the node still has 25 keys, and all of its values
  // stay strings, the numbers too.
  m["point2"] = "300";
  m["lat2"] = "37.5665";
  return m;
}

// The value has a floor of 0.2 s. Text that atof cannot read gives 0 and so also ends up as 0.2,
// while an unset variable gives 1.
double secondsPerCase() {
  const char* v = std::getenv("HORROR_BENCH_SECONDS");
  return v ? std::max(0.2, std::atof(v)) : 1.0;
}

// Counts from one client, one round or several rounds. A client's own tally leaves seconds at 0;
// round() fills it in once for all its clients, so adding rounds adds wall time and perSecond()
// divides by the time that server was under load.
struct Tally {
  long requests = 0;
  long errors = 0;
  double seconds = 0;
  std::vector<double> latenciesMs;

  void add(Tally&& o) {
    requests += o.requests;
    errors += o.errors;
    seconds += o.seconds;
    latenciesMs.insert(latenciesMs.end(), o.latenciesMs.begin(), o.latenciesMs.end());
  }
  double perSecond() const { return seconds > 0 ? static_cast<double>(requests) / seconds : 0; }
  // Nearest-rank percentile: with 200 samples ceil(198) - 1 picks index 197, the 198th smallest,
  // and with one sample index 0. nth_element reorders latenciesMs in place, which is why this is
  // not const; the order of arrival is lost afterwards.
  double p99() {
    if (latenciesMs.empty()) return 0;
    auto at = latenciesMs.begin() + static_cast<long>(std::ceil(0.99 * static_cast<double>(latenciesMs.size()))) - 1;
    std::nth_element(latenciesMs.begin(), at, latenciesMs.end());
    return *at;
  }
};

// One round: `clients` threads, each on its own warm kept-alive connection.
Tally round(int port, int clients, double seconds, bool mixed) {
  std::vector<std::unique_ptr<httplib::Client>> connections;
  for (int c = 0; c < clients; ++c) {
    auto client = std::make_unique<httplib::Client>("127.0.0.1", port);
    client->set_keep_alive(true);
    client->set_tcp_nodelay(true);
    client->Get(kPath);  // connected before the clock starts
    connections.push_back(std::move(client));
  }
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::vector<Tally> tallies(static_cast<std::size_t>(clients));
  std::vector<std::thread> threads;
  // A plain variable shared with the threads. It is written before go is set and read only after
  // go is seen, and that order is what makes the access free of a race.
  Clock::time_point end;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      auto& client = *connections[static_cast<std::size_t>(c)];
      auto& t = tallies[static_cast<std::size_t>(c)];
      // Room for 65,536 samples up front, so that the vector seldom has to grow and copy inside
      // the measured loop.
      t.latenciesMs.reserve(1 << 16);
      // Each client writes its own node, such as /load/c3.json, so no two clients put to the same
      // path.
      const std::string writePath = "/load/c" + std::to_string(c) + ".json";
      ++ready;
      while (!go) std::this_thread::yield();
      // The deadline is checked between requests only, so a request begun just before it still
      // runs to its end and is counted.
      for (long i = 0; Clock::now() < end; ++i) {
        const auto t0 = Clock::now();
        // In a mixed round requests 9, 19, 29 and so on are PUTs, one in ten. The body is the loop
        // counter, which is valid JSON as a bare number and differs from this client's previous
        // write in the round.
        auto r = mixed && i % 10 == 9 ? client.Put(writePath, std::to_string(i), "application/json") : client.Get(kPath);
        t.latenciesMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        ++t.requests;
        // A failed request stays in requests and in the latencies as well; errors only tells how
        // many of them there were.
        if (!r || r->status != 200 || r->body.size() < 1) ++t.errors;
      }
    });
  }
  while (ready < clients) std::this_thread::yield();
  // The clock starts once every thread has reported ready, so starting threads costs no measured
  // time.
  const auto start = Clock::now();
  end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  go = true;
  for (auto& t : threads) t.join();
  Tally all;
  for (auto& t : tallies) all.add(std::move(t));
  // One span of wall time for the whole round, not a sum over clients, because they ran at the
  // same time.
  all.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return all;
}

void serverVersusBare(benchmark::State& state, int clients, bool mixed) {
  namespace fs = std::filesystem;
  // The process id keeps two benchmark runs at once apart; the removal clears what an earlier
  // process with the same id may have left.
  const fs::path dir = fs::temp_directory_path() / ("horror-bench-serve-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string body = missionNode().dump();
  double courseRate = 0, bareRate = 0, courseP99 = 0, bareP99 = 0;
  long courseErrors = 0, bareErrors = 0;
  double writesPerFlush = 0;
  // Registered with Iterations(1), so the body runs once. The results are assigned, not
  // accumulated: with more iterations only the last would be reported.
  for (auto _ : state) {
    // Declared before the server, and so destroyed after it, because the server's log callback
    // holds a reference to this pointer.
    auto log = std::make_unique<horror::RequestLog>(horror::RequestLog::Options{.file = (dir / "requests.log").string()});
    horror::CourseServer server({.dataFile = (dir / "course-db.json").string(),
                                 .port = 0,
                                 .log = [&log](std::string_view line) { log->write(line); }});
    std::string error;
    if (!server.start(error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    // Puts the node in place by a direct call, without HTTP, before any client asks for it.
    server.handle("PUT", "/pacakge/bench/set/Mission%202.json", {}, body);

    httplib::Server bare;
    // A cpp-httplib worker stays with a kept-alive connection until it closes, so fewer threads
    // than clients would leave some clients waiting for a whole round.
    bare.new_task_queue = [clients] { return new httplib::ThreadPool(static_cast<std::size_t>(clients)); };
    bare.set_tcp_nodelay(true);
    // cpp-httplib closes a connection after this many requests. A low limit would put reconnects
    // into the measured latencies.
    bare.set_keep_alive_max_count(1 << 30);
    bare.Get(".*", [&body](const httplib::Request&, httplib::Response& res) { res.set_content(body, "application/json"); });
    bare.Put(".*", [](const httplib::Request& req, httplib::Response& res) { res.set_content(req.body, "application/json"); });
    const int barePort = bare.bind_to_any_port("127.0.0.1");
    // listen_after_bind blocks until stop(), hence the thread. The port is already known from the
    // bind.
    std::thread bareThread([&] { bare.listen_after_bind(); });
    while (!bare.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    constexpr int kRounds = 6;
    // Each server gets three of the six rounds, so the default of 1 s per case makes rounds of
    // about 0.33 s.
    const double each = secondsPerCase() / (kRounds / 2);
    Tally course, baseline;
    // The order comes out as course, bare, bare, course, course, bare, which spreads a slow drift
    // of the machine over both servers.
    for (int r = 0; r < kRounds; ++r) {
      // Interleaved, and each server goes first half the time.
      if ((r % 2 == 0) == (r / 2 % 2 == 0))
        course.add(round(server.port(), clients, each, mixed));
      else
        baseline.add(round(barePort, clients, each, mixed));
    }
    bare.stop();
    bareThread.join();
    auto stats = server.commitStats();
    server.stop();
    courseRate = course.perSecond();
    bareRate = baseline.perSecond();
    courseP99 = course.p99();
    bareP99 = baseline.p99();
    courseErrors = course.errors;
    bareErrors = baseline.errors;
    // Without a batch there is nothing to divide by, and the figure is 0. It is printed for the
    // mixed case only.
    writesPerFlush = stats.batches ? static_cast<double>(stats.writes) / static_cast<double>(stats.batches) : 0;
  }
  fs::remove_all(dir);
  state.counters["course_rps"] = courseRate;
  state.counters["bare_rps"] = bareRate;
  state.counters["ratio"] = bareRate > 0 ? courseRate / bareRate : 0;
  state.counters["course_p99_ms"] = courseP99;
  state.counters["bare_p99_ms"] = bareP99;
  state.counters["course_errors"] = static_cast<double>(courseErrors);
  std::printf(
      "%s/%d: course server %.0f req/s (p99 %.2f ms, %ld errors%s), bare cpp-httplib %.0f req/s (p99 %.2f ms, %ld "
      "errors): ratio %.2f\n",
      mixed ? "Mixed" : "Get", clients, courseRate, courseP99, courseErrors,
      mixed ? (", " + std::to_string(writesPerFlush).substr(0, 4) + " writes per flush").c_str() : "", bareRate,
      bareP99, bareErrors, bareRate > 0 ? courseRate / bareRate : 0);
}

// 500 connections that send a header line a second, held while 16 clients read:
// the course server against bare cpp-httplib with 16 pool threads (as `horror serve`
// had) and with 1,024, for the choice of the event-driven server.
struct SlowResult {
  double p99 = 0;
  long requests = 0, errors = 0;
};
// Opens the slow connections first, then lets 16 clients read until the deadline while one thread
// keeps the slow ones alive. Unlike in round(), each client connects within its first timed
// request, so a server that is slow to take a new connection shows in the p99.
SlowResult underSlowConnections(int port, double seconds) {
  std::vector<int> slow;
  for (int i = 0; i < 500; ++i) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(0x7f000100u + 1 + static_cast<unsigned>(i / 10));  // 127.0.1.x, 10 each
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(0x7f000001u);
    // The port in from is 0, so the system picks a free one. Only the request line is sent, never
    // the blank line that ends the headers, so the request stays incomplete.
    if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
        connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0)
      send(fd, "GET / HTTP/1.1\r\n", 16, MSG_NOSIGNAL);
    slow.push_back(fd);
  }
  std::atomic<bool> done{false};
  std::thread trickle([&] {
    while (!done) {
      // MSG_DONTWAIT keeps one full send buffer from holding up the other connections, and
      // MSG_NOSIGNAL turns a connection closed by the server into an error instead of a SIGPIPE
      // that would end the process.
      for (int fd : slow) send(fd, "X: 1\r\n", 6, MSG_NOSIGNAL | MSG_DONTWAIT);
      // The second is slept in ten slices, so the thread notices done within about 100 ms.
      for (int i = 0; i < 10 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  std::vector<Tally> tallies(16);
  std::vector<std::thread> clients;
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  for (int c = 0; c < 16; ++c) {
    clients.emplace_back([&, c] {
      httplib::Client client("127.0.0.1", port);
      client.set_keep_alive(true);
      client.set_connection_timeout(2);
      // A request that gets no answer fails after about 2 s instead of hanging, and that wait
      // enters the latencies.
      client.set_read_timeout(2);
      auto& t = tallies[static_cast<std::size_t>(c)];
      while (Clock::now() < end) {
        const auto t0 = Clock::now();
        auto r = client.Get(kPath);
        t.latenciesMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        ++t.requests;
        if (!r || r->status != 200) ++t.errors;
      }
    });
  }
  // The order matters: the slow load lasts until the last client is done, and the sockets are
  // closed only after the trickle thread has ended, so it never sends on a closed or reused
  // descriptor.
  for (auto& t : clients) t.join();
  done = true;
  trickle.join();
  for (int fd : slow) close(fd);
  Tally all;
  for (auto& t : tallies) all.add(std::move(t));
  return {all.p99(), all.requests, all.errors};
}

void BM_SlowConnections(benchmark::State& state) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("horror-bench-slow-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string body = missionNode().dump();
  // At most 5 s for each of the three servers, even when HORROR_BENCH_SECONDS asks for 60.
  const double seconds = std::min(secondsPerCase(), 5.0);
  for (auto _ : state) {
    horror::CourseServer server(
        {.dataFile = (dir / "course-db.json").string(), .port = 0, .log = [](std::string_view) {}});
    std::string error;
    if (!server.start(error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    server.handle("PUT", kPath, {}, body);
    SlowResult course = underSlowConnections(server.port(), seconds);
    // Stopped before the bare servers run, so that it takes no processor time from them.
    server.stop();
    std::printf("SlowConnections: course server p99 %.1f ms, %ld of %ld requests failed\n", course.p99, course.errors,
                course.requests);
    state.counters["course_p99_ms"] = course.p99;
    state.counters["course_errors"] = static_cast<double>(course.errors);
    for (int threads : {16, 1024}) {
      httplib::Server bare;
      bare.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
      bare.Get(".*", [&body](const httplib::Request&, httplib::Response& res) { res.set_content(body, "application/json"); });
      const int port = bare.bind_to_any_port("127.0.0.1");
      std::thread t([&] { bare.listen_after_bind(); });
      while (!bare.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      SlowResult r = underSlowConnections(port, seconds);
      // stop() makes listen_after_bind return. The join must come before bare and the thread leave
      // scope, since the thread uses bare and destroying a joinable thread ends the program.
      bare.stop();
      t.join();
      std::printf("SlowConnections: bare cpp-httplib, %d pool threads: p99 %.1f ms, %ld of %ld requests failed\n",
                  threads, r.p99, r.errors, r.requests);
      state.counters["bare" + std::to_string(threads) + "_p99_ms"] = r.p99;
      state.counters["bare" + std::to_string(threads) + "_errors"] = static_cast<double>(r.errors);
    }
  }
  fs::remove_all(dir);
}
// The work is done in other threads, so real time is reported rather than the CPU time of the
// benchmark thread.
BENCHMARK(BM_SlowConnections)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Get16(benchmark::State& s) { serverVersusBare(s, 16, false); }
void BM_Get64(benchmark::State& s) { serverVersusBare(s, 64, false); }
void BM_Mixed64(benchmark::State& s) { serverVersusBare(s, 64, true); }
BENCHMARK(BM_Get16)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Get64)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Mixed64)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
