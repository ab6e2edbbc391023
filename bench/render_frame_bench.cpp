// Frame time of the whole renderer in the window, with Mesa's software OpenGL on a
// private X server: the escape room (meshes, depth, a light) and the shaking game's
// fluid (hundreds of particles), against an empty frame (no scene: the clear only)
// and the UI-only demo scene, all measured in this run (quote the scenes' times as
// ratios to EmptyFrame's). Counters: ms per frame and the share of the 16.7 ms budget
// of a 60 Hz display. One window at a time: each benchmark closes its own.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/backends/box2d/FluidSpawner2D.h"
#include "platform/backends/sdl/SdlWindow.h"
#include "platform/backends/sdl/XvfbDisplay.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/simulated/ScriptedSensors.h"

namespace horror {
namespace {

XvfbDisplay& display() {
  static XvfbDisplay x;
  return x;
}

struct Rig {
  std::unique_ptr<Engine> engine;
  std::shared_ptr<SdlWindow> window;
  std::string error;
};

Rig open(const std::string& scene) {
  Rig r;
  if (!display().started()) {
    r.error = "no X server: " + display().error();
    return r;
  }
  EngineConfig config;
  config.scenePaths = {std::filesystem::path(HORROR_SOURCE_DIR) / "scenes"};
  r.engine = std::make_unique<Engine>(std::move(config));
  r.engine->log().setStderr(false);
  SdlWindowOptions options;
  options.software = true;
  options.audio = false;
  options.panel = false;
  r.window = std::make_shared<SdlWindow>(options);
  // The window first: the scene's components then meet the window's sound and video.
  if (auto err = r.window->open(*r.engine)) r.error = *err;
  else r.window->attach(*r.engine);
  if (r.error.empty() && !scene.empty() && !r.engine->loadSceneNow(scene)) r.error = "scene " + scene + " did not load";
  return r;
}

void report(benchmark::State& state) {
  const auto inverted = benchmark::Counter::kIsRate | benchmark::Counter::kInvert;
  state.counters["ms_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) / 1000.0, inverted);
  state.counters["budget_share"] = benchmark::Counter(static_cast<double>(state.iterations()) / 60.0, inverted);
}

void run(benchmark::State& state, Rig& r) {
  if (!r.error.empty()) {
    state.SkipWithError(r.error.c_str());
    return;
  }
  for (int i = 0; i < 5; ++i) r.engine->step();  // pictures and texts into their caches
  for (auto _ : state) r.engine->step();
  report(state);
}

void EmptyFrame(benchmark::State& state) {
  Rig r = open("");
  run(state, r);
}

void UiOnlyFrame(benchmark::State& state) {
  Rig r = open("Demo");
  run(state, r);
}

void EscapeRoomFrame(benchmark::State& state) {
  Rig r = open("03.Puzzle");
  if (r.error.empty())
    if (auto* g = dynamic_cast<ScriptedGyroscope*>(&r.engine->gyroscope()))
      g->setAttitude({0.5702f, -0.2968f, -0.3537f, 0.6795f});  // upright, towards the desk and the laptop
  run(state, r);
}

// The shaking game's bottle poured again and again: every spawner of the scene emits
// `state.range(0)` times before the frames are measured (particles never end there).
void FluidFrame(benchmark::State& state) {
  Rig r = open("03.Mugoonghwa");
  int particles = 0;
  if (r.error.empty()) {
    std::vector<GameObject*> stack = r.engine->roots();
    std::vector<FluidSpawner2D*> spawners;
    while (!stack.empty()) {
      GameObject* o = stack.back();
      stack.pop_back();
      if (auto* f = o->getComponent<FluidSpawner2D>()) spawners.push_back(f);
      for (auto& c : o->children()) stack.push_back(c.get());
    }
    for (auto* f : spawners)  // the bottle's part of the scene, shown
      for (GameObject* g = &f->gameObject(); g; g = g->parent()) g->setActive(true);
    for (int i = 0; i < state.range(0); ++i) {
      for (auto* f : spawners) f->Spawn();
      r.engine->step();
    }
    for (auto* f : spawners) particles += f->particleCount();
  }
  run(state, r);
  state.counters["particles"] = particles;
}

BENCHMARK(EmptyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(UiOnlyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EscapeRoomFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FluidFrame)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace horror

BENCHMARK_MAIN();
