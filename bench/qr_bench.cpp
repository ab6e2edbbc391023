// What a QR scan costs a frame on one core, against plain zbar on the same frames in
// the same run: frames without a code (backgrounds, printed text, QR-like textures,
// fake codes with real finder squares) and frames with a code (clear or covered by
// blobs), from the QR test set. Each frame is read by both readers in turn, timed by
// the thread's processor time (the scanner's budget counts the same); the medians,
// 99th percentiles and largest times per frame are counters, and the end prints the
// ratios scanner / zbar and the slowest frame against the budget.
//   qr_bench [--benchmark_filter=...]   (environment QR_BENCH_FRAMES: frames per kind, default 100)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <opencv2/core/utility.hpp>

#include "QrTestSet.h"
#include "platform/backends/opencv/QrScanner.h"
#include "platform/backends/opencv/ThreadCpuClock.h"

using namespace horror;

namespace {

constexpr double kBudgetMs = 30;

int framesPerKind() {
  const char* v = std::getenv("QR_BENCH_FRAMES");
  return v ? std::max(1, std::atoi(v)) : 100;
}

const std::vector<cv::Mat>& emptyFrames() {
  static std::vector<cv::Mat> frames = [] {
    QrTestSet set(77);
    std::vector<cv::Mat> out;
    for (int kind = 0; kind < 4; ++kind)
      for (int i = 0; i < framesPerKind(); ++i) out.push_back(set.empty(kind).gray);
    return out;
  }();
  return frames;
}

const std::vector<cv::Mat>& codeFrames() {
  static std::vector<cv::Mat> frames = [] {
    QrTestSet set(78);
    std::vector<cv::Mat> out;
    for (int i = 0; i < framesPerKind(); ++i) out.push_back(set.code(QrTestSet::Occlusion::None).gray);
    for (int i = 0; i < framesPerKind(); ++i) out.push_back(set.code(QrTestSet::Occlusion::Blobs, 0.02, 0.12).gray);
    return out;
  }();
  return frames;
}

double quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

struct Figures {
  double median = 0, p99 = 0, max = 0;
};
std::map<std::string, Figures> figures;

// Every frame through zbar alone and then through the scanner, so that both see the
// machine in the same state; one pass of the whole set is one iteration.
void measure(benchmark::State& state, const std::vector<cv::Mat>& frames, const std::string& name) {
  cv::setNumThreads(1);
  QrScanner qr;
  qr.setBudget(kBudgetMs);
  std::vector<double> zbar, scanner;
  using clock = ThreadCpuClock;  // the budget's own clock
  for (auto _ : state) {
    for (const cv::Mat& f : frames) {
      auto t0 = clock::now();
      benchmark::DoNotOptimize(qr.zbarOnly(f));
      auto t1 = clock::now();
      benchmark::DoNotOptimize(qr.decode(f));
      auto t2 = clock::now();
      zbar.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      scanner.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
  }
  Figures z{quantile(zbar, 0.5), quantile(zbar, 0.99), quantile(zbar, 1)};
  Figures s{quantile(scanner, 0.5), quantile(scanner, 0.99), quantile(scanner, 1)};
  figures[name + " zbar"] = z;
  figures[name + " scanner"] = s;
  state.counters["zbar_median_ms"] = z.median;
  state.counters["zbar_p99_ms"] = z.p99;
  state.counters["scanner_median_ms"] = s.median;
  state.counters["scanner_p99_ms"] = s.p99;
  state.counters["scanner_max_ms"] = s.max;
  state.counters["frames"] = static_cast<double>(frames.size());
}

void BM_FramesWithoutCode(benchmark::State& state) { measure(state, emptyFrames(), "without a code"); }
void BM_FramesWithCode(benchmark::State& state) { measure(state, codeFrames(), "with a code"); }
BENCHMARK(BM_FramesWithoutCode)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FramesWithCode)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  for (const char* set : {"without a code", "with a code"}) {
    auto z = figures.find(std::string(set) + " zbar"), s = figures.find(std::string(set) + " scanner");
    if (z == figures.end() || s == figures.end()) continue;
    std::cout << "frames " << set << ": scanner / zbar median " << s->second.median / z->second.median << " x, p99 "
              << s->second.p99 / z->second.p99 << " x; slowest scanner frame " << s->second.max << " ms (budget "
              << kBudgetMs << " ms)\n";
  }
  benchmark::Shutdown();
  return 0;
}
