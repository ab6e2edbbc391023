// GET of a mission node (25 text keys) from 16 client threads on loopback: the
// course server against a bare HTTP handler that answers the same body as a fixed
// string, measured in the same run. Prints requests/s, p99 latency and the ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include <httplib.h>

#include "platform/backends/server/CourseServer.h"

namespace {

using horror::json;
constexpr int kClients = 16;
constexpr int kRequestsPerClient = 250;
const char* kPath = "/pacakge/bench/set/Mission%202.json";

json missionNode() {
  json m = json::object();
  const char* keys[] = {"title2", "point2", "ar2", "tScene2", "lat2", "lon2", "loc_Image2", "loc_String2",
                        "isImage2", "spell01_Image_loc2", "spell01_answer2", "spell01_answer_loc2",
                        "spell01_image_on_board2", "spell01_loc2", "spell02_image_loc2", "spell02_loc2",
                        "spell03_image_loc2", "spell03_loc2", "spell03_description2", "extra1", "extra2",
                        "extra3", "extra4", "extra5", "extra6"};
  for (const char* k : keys) m[k] = std::string("목적지 설명 텍스트 ") + k;
  m["point2"] = "300";
  m["lat2"] = "37.5665";
  return m;
}

struct Result {
  double requestsPerSecond = 0;
  double p99Micros = 0;
};
// Every repetition's figures; the summary quotes the medians (the machine may be shared).
std::vector<Result> courseResults, baselineResults;

Result median(std::vector<Result> v) {
  auto mid = v.begin() + static_cast<long>(v.size() / 2);
  std::nth_element(v.begin(), mid, v.end(), [](auto& a, auto& b) { return a.requestsPerSecond < b.requestsPerSecond; });
  Result r = *mid;
  std::nth_element(v.begin(), mid, v.end(), [](auto& a, auto& b) { return a.p99Micros < b.p99Micros; });
  r.p99Micros = mid->p99Micros;
  return r;
}

// One iteration: every client thread sends its requests over one kept-alive connection.
Result hammer(int port, benchmark::State& state) {
  std::vector<double> latencies;
  std::mutex mutex;
  std::atomic<long> failures{0};
  double seconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
      clients.emplace_back([&] {
        httplib::Client client("127.0.0.1", port);
        client.set_keep_alive(true);
        std::vector<double> mine;
        mine.reserve(kRequestsPerClient);
        for (int i = 0; i < kRequestsPerClient; ++i) {
          auto t0 = std::chrono::steady_clock::now();
          auto res = client.Get(kPath);
          auto t1 = std::chrono::steady_clock::now();
          if (!res || res->status != 200 || res->body.size() < 100) ++failures;
          mine.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        }
        std::lock_guard lock(mutex);
        latencies.insert(latencies.end(), mine.begin(), mine.end());
      });
    }
    for (auto& t : clients) t.join();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  if (failures > 0) state.SkipWithError("requests failed");
  std::sort(latencies.begin(), latencies.end());
  Result r;
  r.requestsPerSecond = static_cast<double>(latencies.size()) / seconds;
  r.p99Micros = latencies.empty() ? 0 : latencies[latencies.size() * 99 / 100];
  state.counters["req_per_s"] = r.requestsPerSecond;
  state.counters["p99_us"] = r.p99Micros;
  state.SetItemsProcessed(static_cast<int64_t>(latencies.size()));
  return r;
}

void BM_CourseServer(benchmark::State& state) {
  horror::CourseServer server({.port = 0, .threads = kClients, .log = [](std::string_view) {}});
  std::string error;
  if (!server.start(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  server.handle("PUT", kPath, {}, missionNode().dump());
  courseResults.push_back(hammer(server.port(), state));
  server.stop();
}

void BM_BareHandlerBaseline(benchmark::State& state) {
  horror::CourseServer reference({.log = [](std::string_view) {}});
  reference.handle("PUT", kPath, {}, missionNode().dump());
  const std::string body = reference.handle("GET", kPath, {}, "").body;
  httplib::Server server;
  server.new_task_queue = [] { return new httplib::ThreadPool(kClients); };
  server.set_keep_alive_max_count(100);
  server.set_tcp_nodelay(true);
  server.Get(".*", [&](const httplib::Request&, httplib::Response& res) { res.set_content(body, "application/json"); });
  int port = server.bind_to_any_port("127.0.0.1");
  std::thread t([&] { server.listen_after_bind(); });
  baselineResults.push_back(hammer(port, state));
  server.stop();
  t.join();
}

BENCHMARK(BM_BareHandlerBaseline)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(5);
BENCHMARK(BM_CourseServer)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!baselineResults.empty() && !courseResults.empty()) {
    Result courseResult = median(courseResults), baselineResult = median(baselineResults);
    std::printf("medians: course server: %.0f req/s, p99 %.0f us; bare handler: %.0f req/s, p99 %.0f us\n",
                courseResult.requestsPerSecond, courseResult.p99Micros, baselineResult.requestsPerSecond,
                baselineResult.p99Micros);
    std::printf("throughput ratio (course server / bare handler): %.2f (target >= 0.80)\n",
                courseResult.requestsPerSecond / baselineResult.requestsPerSecond);
  }
  return 0;
}
