// Frame cost of the navigation scene (tests/scenes/00.GPS: position, target, distance
// guidance, briefing, picture switch) with a moving fix. Baseline in the same run: a
// frame of an empty scene, the runtime's own cost per frame.
#include <benchmark/benchmark.h>

#include "platform/core/DataFolder.h"
#include "platform/core/Engine.h"
#include "platform/simulated/ScriptedSensors.h"
#include "platform/simulated/SimulatedArTracker.h"

namespace {

using namespace horror;

std::unique_ptr<Engine> makeEngine() {
  EngineConfig c;
  c.log = std::make_shared<Log>();
  c.log->setStderr(false);
  c.scenePaths = {DataFolder::get().root() / "tests" / "scenes", DataFolder::get().scenes()};
  auto e = std::make_unique<Engine>(std::move(c));
  installSimulatedArTracker(*e);
  return e;
}

void BM_EmptyFrame(benchmark::State& state) {
  auto e = makeEngine();
  e->createObject("Nothing");
  for (auto _ : state) e->step();
}
BENCHMARK(BM_EmptyFrame);

void BM_NavigationFrame(benchmark::State& state) {
  auto e = makeEngine();
  if (!e->loadSceneNow("Nav.Start")) {
    state.SkipWithError("Nav.Start did not load");
    return;
  }
  e->loadScene("00.GPS");
  e->step();
  e->step();
  auto& loc = dynamic_cast<ScriptedLocation&>(e->location());
  float lat = 37.49f;
  for (auto _ : state) {
    lat += 1e-6f;
    loc.setFix(lat, 127.0f);
    e->step();
  }
}
BENCHMARK(BM_NavigationFrame);

}  // namespace

BENCHMARK_MAIN();
