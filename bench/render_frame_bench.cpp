// Frame time of the whole renderer in the window, with Mesa's software OpenGL on a
// private X server: the escape room (meshes, depth, a light) and the shaking game's
// fluid, against an empty frame (no scene: the clear only) and the UI-only demo
// scene, all measured in this run.
//
// Counters, from the wall clock around each frame (the rasteriser's threads work
// outside the benchmark's own CPU time): ms_per_frame, budget_share (of the 16.7 ms
// of a 60 Hz display; the game's target is 0.48, 8 ms) and vs_empty (times the
// empty frame of this run). The fluid runs as the game pours it (one pour of each
// spawner: 40 particles) and, as a load test, poured 10 and 30 times; the same
// scenes without a window (FluidPhysics, EscapeRoomLogic) show what is physics and
// game logic, the rest of a frame is drawing. One window at a time: each benchmark
// closes its own.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/backends/box2d/FluidSpawner2D.h"
#include "platform/backends/sdl/SdlWindow.h"
#include "platform/backends/sdl/XvfbDisplay.h"
#include "platform/core/DataFolder.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/simulated/ScriptedSensors.h"

namespace horror {
namespace {

constexpr double kBudgetMs = 1000.0 / 60.0;

XvfbDisplay& display() {
  static XvfbDisplay x;
  return x;
}

double& emptyFrameMs() {
  static double ms = 0;  // EmptyFrame runs first and sets it
  return ms;
}

struct Rig {
  std::unique_ptr<Engine> engine;
  std::shared_ptr<SdlWindow> window;
  std::string error;
};

Rig open(const std::string& scene, bool withWindow = true) {
  Rig r;
  if (withWindow && !display().started()) {
    r.error = "no X server: " + display().error();
    return r;
  }
  EngineConfig config;
  config.scenePaths = {DataFolder::get().scenes()};
  r.engine = std::make_unique<Engine>(std::move(config));
  r.engine->log().setStderr(false);
  if (withWindow) {
    SdlWindowOptions options;
    options.software = true;
    options.audio = false;
    options.panel = false;
    r.window = std::make_shared<SdlWindow>(options);
    // The window first: the scene's components then meet the window's sound and video.
    if (auto err = r.window->open(*r.engine)) r.error = *err;
    else r.window->attach(*r.engine);
  }
  if (r.error.empty() && !scene.empty() && !r.engine->loadSceneNow(scene)) r.error = "scene " + scene + " did not load";
  return r;
}

void run(benchmark::State& state, Rig& r) {
  if (!r.error.empty()) {
    state.SkipWithError(r.error.c_str());
    return;
  }
  for (int i = 0; i < 5; ++i) r.engine->step();  // pictures and texts into their caches
  double seconds = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    r.engine->step();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  double ms = state.iterations() ? seconds * 1000.0 / static_cast<double>(state.iterations()) : 0;
  state.counters["ms_per_frame"] = ms;
  state.counters["budget_share"] = ms / kBudgetMs;
  if (emptyFrameMs() > 0) state.counters["vs_empty"] = ms / emptyFrameMs();
}

void EmptyFrame(benchmark::State& state) {
  Rig r = open("");
  run(state, r);
  emptyFrameMs() = state.counters["ms_per_frame"];
  state.counters.erase("vs_empty");  // the baseline itself
}

void UiOnlyFrame(benchmark::State& state) {
  Rig r = open("Demo");
  run(state, r);
}

// Upright, towards the desk and the laptop: the room's walls, floor and desk fill the screen.
void escapeRoom(benchmark::State& state, bool withWindow) {
  Rig r = open("03.Puzzle", withWindow);
  if (r.error.empty())
    if (auto* g = dynamic_cast<ScriptedGyroscope*>(&r.engine->gyroscope()))
      g->setAttitude({0.5702f, -0.2968f, -0.3537f, 0.6795f});
  run(state, r);
}
void EscapeRoomFrame(benchmark::State& state) { escapeRoom(state, true); }
void EscapeRoomLogic(benchmark::State& state) { escapeRoom(state, false); }

// The shaking game's bottle: every spawner of the scene pours `state.range(0)` times
// before the frames are measured (the game pours each once; particles never end there).
void fluid(benchmark::State& state, bool withWindow) {
  Rig r = open("03.Mugoonghwa", withWindow);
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
    r.engine->step();
    for (auto* f : spawners) f->Restore();  // the game's own first pour is counted below
    for (int i = 0; i < state.range(0); ++i) {
      for (auto* f : spawners) f->Spawn();
      r.engine->step();
    }
    // Settled: the particles lie in the bottom of the screen, as they do in play.
    for (int i = 0; i < 120; ++i) r.engine->step();
    for (auto* f : spawners) particles += f->particleCount();
  }
  run(state, r);
  state.counters["particles"] = particles;
}
void FluidFrame(benchmark::State& state) { fluid(state, true); }
void FluidPhysics(benchmark::State& state) { fluid(state, false); }

BENCHMARK(EmptyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(UiOnlyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EscapeRoomFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EscapeRoomLogic)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FluidFrame)->Arg(1)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FluidPhysics)->Arg(1)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace horror

BENCHMARK_MAIN();
