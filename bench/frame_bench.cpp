// Frame cost of the runtime: 1,000 objects with one updating component each and
// 100 running routines, on the virtual clock. Baseline in the same run: a bare
// loop of the same 1,000 virtual update calls (what any engine must pay at least).
#include <benchmark/benchmark.h>

#include "platform/core/Engine.h"

namespace {

using namespace horror;

class Spinner : public Component {
 public:
  float angle = 0;
  void onUpdate() override { angle += 0.5f; }
};

class Waiter : public Component {
 public:
  int resumes = 0;
  Routine Loop() {
    while (true) {
      ++resumes;
      co_await Wait::nextFrame();
    }
  }
  void onStart() override { startRoutine(Loop()); }
};

void BM_Frame(benchmark::State& state) {
  EngineConfig c;
  c.log = std::make_shared<Log>();
  c.log->setStderr(false);
  Engine engine(std::move(c));
  for (int i = 0; i < 1000; ++i) {
    GameObject& o = engine.createObject("o" + std::to_string(i));
    o.addComponent<Spinner>();
    if (i % 10 == 0) o.addComponent<Waiter>();
  }
  engine.step();
  for (auto _ : state) engine.step();
  state.counters["objects"] = 1000;
  state.counters["routines"] = 100;
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMicrosecond);

struct Base {
  virtual ~Base() = default;
  virtual void update() = 0;
};
struct Plain : Base {
  float angle = 0;
  void update() override { angle += 0.5f; }
};

void BM_BaselineVirtualLoop(benchmark::State& state) {
  std::vector<std::unique_ptr<Base>> v;
  for (int i = 0; i < 1000; ++i) v.push_back(std::make_unique<Plain>());
  for (auto _ : state) {
    for (auto& b : v) b->update();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BaselineVirtualLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
