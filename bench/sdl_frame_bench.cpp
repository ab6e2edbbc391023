// Frame time of the window front end: the demo scene drawn by the software
// renderer into a window on a private X server, against the same frame without
// any window (the baseline, measured in the same run). Counters: ms per frame and
// the share of the 16.7 ms budget of a 60 Hz display.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "platform/core/DataFolder.h"
#include "platform/core/Engine.h"
#include "platform/components/flowchart/SayDialog.h"
#include "platform/backends/sdl/SdlWindow.h"
#include "platform/backends/sdl/XvfbDisplay.h"

namespace horror {
namespace {

XvfbDisplay& display() {
  static XvfbDisplay x;
  return x;
}

std::unique_ptr<Engine> demoEngine() {
  EngineConfig config;
  config.scenePaths = {DataFolder::get().scenes()};
  auto e = std::make_unique<Engine>(std::move(config));
  e->log().setStderr(false);
  e->loadSceneNow("Demo");
  return e;
}

void report(benchmark::State& state) {
  // An inverted rate shows elapsed time / value: value = frames / 1000 gives ms per
  // frame, value = frames / 60 the share of a 60 Hz frame (1/60 s).
  const auto inverted = benchmark::Counter::kIsRate | benchmark::Counter::kInvert;
  state.counters["ms_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) / 1000.0, inverted);
  state.counters["budget_share"] = benchmark::Counter(static_cast<double>(state.iterations()) / 60.0, inverted);
}

void HeadlessFrame(benchmark::State& state) {
  auto engine = demoEngine();
  for (auto _ : state) engine->step();
  report(state);
}

// dialogue: the line and its box over the scene (more text to lay out each frame).
void WindowFrame(benchmark::State& state, bool dialogue) {
  if (!display().started()) {
    state.SkipWithError(("no X server: " + display().error()).c_str());
    return;
  }
  auto engine = demoEngine();
  SdlWindowOptions options;
  options.software = true;
  options.audio = false;
  auto window = std::make_shared<SdlWindow>(options);
  if (auto err = window->open(*engine)) {
    state.SkipWithError(err->c_str());
    return;
  }
  window->attach(*engine);
  if (dialogue) SayDialog::find(*engine).show("???", "복도 끝에서 누군가 당신의 이름을 부른다. 발소리가 가까워진다.");
  for (int i = 0; i < 5; ++i) engine->step();  // fonts and textures into their caches
  for (auto _ : state) engine->step();
  report(state);
  engine.reset();
}

BENCHMARK(HeadlessFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(WindowFrame, demo, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(WindowFrame, demo_with_dialogue, true)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace horror

BENCHMARK_MAIN();
