// Code checks per second through the operator endpoint, 16 concurrent keep-alive
// clients on loopback, against a bare cpp-httplib handler answering the same
// request in the same run. Prints the ratio endpoint / bare at the end.
// "reconnects" counts requests sent again after a kept-alive connection closed under them.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <climits>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/services/Log.h"
#include "platform/backends/curl/MultipartBody.h"
#include "platform/backends/otp/OtpEndpoint.h"

namespace {

using namespace horror;

constexpr int kClients = 16;

struct Loopback {
  httplib::Server server;
  int port = 0;
  std::thread thread;
  void start() {
    server.new_task_queue = [] { return new httplib::ThreadPool(2 * kClients); };
    server.set_keep_alive_max_count(1'000'000);
    server.set_tcp_nodelay(true);
    server.set_keep_alive_timeout(120);  // connections idle between runs stay usable
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::yield();
  }
  ~Loopback() {
    server.stop();
    if (thread.joinable()) thread.join();
  }
};

struct Fixture {
  Log log;
  std::unique_ptr<OtpEndpoint> endpoint;
  Loopback otp, bare;
  std::string contentType, body;

  Fixture() {
    log.setStderr(false);
    OtpEndpointOptions opts;
    // Every request is a full check: never throttled, and wrong codes are only
    // remembered for one second.
    opts.maxWrongPerWindow = INT_MAX;
    opts.maxWrongPerVenuePerWindow = INT_MAX;
    opts.throttleWindowSeconds = 1;
    endpoint = std::make_unique<OtpEndpoint>(*OtpSecrets::parse("tarem = KRSXG5DJNZTSA5DBOJSW2IDUMVZXI4ZA"), log, opts);  // a test-only secret
    endpoint->mount(otp.server);
    otp.start();
    bare.server.Post(R"(/([^/]+)/horror_otp_player\.php)", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("fail", "text/plain; charset=utf-8");
    });
    bare.start();
    const std::vector<FormPart> parts = {{"SECRET_CODE", "000000"}};
    const std::string b = makeMultipartBoundary(parts);
    contentType = multipartContentType(b);
    body = buildMultipartBody(parts, b);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// One client per benchmark thread and target, kept across runs: a new client per
// run would leave the previous run's idle keep-alive connections holding server
// threads until they time out.
httplib::Client& clientFor(int port, int threadIndex) {
  static std::mutex mutex;
  static std::map<std::pair<int, int>, std::unique_ptr<httplib::Client>> clients;
  std::lock_guard lock(mutex);
  auto& c = clients[{port, threadIndex}];
  if (!c) {
    c = std::make_unique<httplib::Client>("127.0.0.1", port);
    c->set_keep_alive(true);
    c->set_tcp_nodelay(true);
  }
  return *c;
}

void run(benchmark::State& state, int port) {
  Fixture& f = fixture();
  httplib::Client& client = clientFor(port, state.thread_index());
  long reconnects = 0;
  for (auto _ : state) {
    auto res = client.Post("/tarem/horror_otp_player.php", f.body, f.contentType.c_str());
    // A kept-alive connection can be closed by the server just as the next request
    // goes out (the client then fails with 'Read'); a phone would reconnect, and so
    // does this, once, counted. A second failure in a row is a real error.
    if (!res && (res.error() == httplib::Error::Read || res.error() == httplib::Error::Write ||
                 res.error() == httplib::Error::Connection)) {
      ++reconnects;
      client.stop();
      res = client.Post("/tarem/horror_otp_player.php", f.body, f.contentType.c_str());
    }
    if (!res || res->status != 200) {
      const std::string why = res ? "status " + std::to_string(res->status) + ": " + res->body : httplib::to_string(res.error());
      state.SkipWithError(why.c_str());
      break;
    }
    benchmark::DoNotOptimize(res->body.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["reconnects"] = static_cast<double>(reconnects);
}

void BM_BareHandler(benchmark::State& state) { run(state, fixture().bare.port); }
void BM_OtpEndpointCheck(benchmark::State& state) { run(state, fixture().otp.port); }

// The check alone, without HTTP: where the endpoint's own time goes.
void BM_HandleInProcess(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    auto r = f.endpoint->handle(OtpRequest{"tarem", f.contentType, f.body, "127.0.0.2", 1'700'000'000});
    benchmark::DoNotOptimize(r.body.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HandleInProcess);

BENCHMARK(BM_BareHandler)->Threads(kClients)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_OtpEndpointCheck)->Threads(kClients)->UseRealTime()->MinTime(2.0);

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      auto it = r.counters.find("items_per_second");
      if (it != r.counters.end()) rate_[r.benchmark_name()] = it->second;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void printRatio() const {
    double bare = 0, otp = 0;
    for (const auto& [name, v] : rate_) {
      if (name.find("BM_BareHandler") == 0) bare = v;
      if (name.find("BM_OtpEndpointCheck") == 0) otp = v;
    }
    if (bare > 0 && otp > 0)
      std::cout << "checks/s endpoint " << otp << ", bare handler " << bare << ", ratio " << otp / bare << "\n";
  }

 private:
  std::map<std::string, double> rate_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatio();
  benchmark::Shutdown();
  return 0;
}
