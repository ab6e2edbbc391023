// Course download wall time: from CallOutput to a complete course (owner read
// done beforehand; code index and five mission reads, one after the other) over
// the REST client against the course server on loopback, against the same download
// from the embedded database in memory, measured in the same run. Frames run back
// to back on the virtual clock, so the game's 0.1 s polls add no wall time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "course/CourseSeed.h"
#include "course/CourseStore.h"
#include "platform/core/Engine.h"
#include "platform/backends/localdb/LocalDatabase.h"
#include "platform/backends/rest/RestDatabase.h"
#include "platform/backends/server/CourseServer.h"
#include "progress/GameManager.h"
#include "progress/SaveManager.h"

namespace {

using namespace horror;

json seed() {
  std::string error;
  auto t = CourseSeed::load(CourseSeed::defaultFile(), "http://127.0.0.1:8377/", error);
  return t ? *t : json::object();
}

struct Rig {
  explicit Rig(std::shared_ptr<DatabaseBackend> backend) {
    EngineConfig c;
    c.log = std::make_shared<Log>();
    c.log->setStderr(false);
    engine = std::make_unique<Engine>(std::move(c));
    engine->provide(std::make_shared<Database>(std::move(backend)));
    GameObject& o = engine->createObject("GameManager");
    o.addComponent<GameManager>();
    o.addComponent<SaveManager>();
    course = &o.addComponent<CourseStore>();
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!course->isOwner.load() && !course->ownerFailed() && std::chrono::steady_clock::now() < until)
      engine->step();
    ready = course->isOwner.load();
  }
  bool ready = false;
  // Seconds of wall time for one complete download.
  double download() {
    auto t0 = std::chrono::steady_clock::now();
    course->CallOutput("tarem37");
    auto until = t0 + std::chrono::seconds(10);
    while (course->isChecking.load() && std::chrono::steady_clock::now() < until) engine->step();
    auto t1 = std::chrono::steady_clock::now();
    if (!course->isChecked.load()) std::fprintf(stderr, "download failed: %s\n", course->lastError().c_str());
    return std::chrono::duration<double>(t1 - t0).count();
  }
  std::unique_ptr<Engine> engine;
  CourseStore* course = nullptr;
};

double median(Rig& rig, int n) {
  std::vector<double> t;
  for (int i = 0; i < n; ++i) t.push_back(rig.download());
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

void BM_CourseDownload(benchmark::State& state) {
  CourseServer server({.port = 0, .log = [](std::string_view) {}});
  std::string error;
  if (!server.start(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  {  // the server starts empty (no data file): put the sample tree in
    RestDatabase w({.address = "http://127.0.0.1:" + std::to_string(server.port())});
    const json tree = seed();
    for (auto& [k, v] : tree.items()) w.write({k}, v, [](const DbWrite&) {});
    w.drain();
  }
  Rig rest(std::make_shared<RestDatabase>(
      RestDatabase::Options{.address = "http://127.0.0.1:" + std::to_string(server.port())}));
  Rig local(std::make_shared<LocalDatabase>(LocalDatabase::Options{.seed = seed()}));
  if (!rest.ready || !local.ready) {
    state.SkipWithError("the owner read did not finish");
    return;
  }
  double restTime = 0, localTime = 0;
  for (auto _ : state) {
    restTime = median(rest, 51);
    localTime = median(local, 51);
  }
  state.counters["rest_ms"] = restTime * 1e3;
  state.counters["local_ms"] = localTime * 1e3;
  state.counters["rest_over_local"] = restTime / localTime;
  std::printf("course download, median of 51: REST over loopback %.3f ms, embedded %.3f ms, ratio %.1f\n",
              restTime * 1e3, localTime * 1e3, restTime / localTime);
  server.stop();
}
BENCHMARK(BM_CourseDownload)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
