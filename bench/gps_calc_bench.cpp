// GpsCalc.distance (single pass) against the fully iterated Vincenty inverse in the
// same run, over points spread in longitude and latitude around one venue.
#include <benchmark/benchmark.h>

#include <vector>

#include "navigation/GpsCalc.h"
#include "navigation/VincentyInverse.h"

namespace {

struct Pair {
  double lat1, lon1, lat2, lon2;
};

std::vector<Pair> pairs() {
  std::vector<Pair> v;
  for (int i = 0; i < 256; ++i)
    v.push_back({37.5, 127.0, 37.5 + (i % 16) * 0.0003, 127.0 + (i / 16) * 0.0004 + 0.0001});
  return v;
}

void BM_GpsCalcSinglePass(benchmark::State& state) {
  auto v = pairs();
  std::size_t i = 0;
  for (auto _ : state) {
    const Pair& p = v[i++ & 255];
    benchmark::DoNotOptimize(horror::GpsCalc::distance(p.lat1, p.lon1, p.lat2, p.lon2));
  }
}
BENCHMARK(BM_GpsCalcSinglePass);

void BM_VincentyIterated(benchmark::State& state) {
  auto v = pairs();
  std::size_t i = 0;
  for (auto _ : state) {
    const Pair& p = v[i++ & 255];
    benchmark::DoNotOptimize(horror::VincentyInverse::distance(p.lat1, p.lon1, p.lat2, p.lon2));
  }
}
BENCHMARK(BM_VincentyIterated);

}  // namespace

BENCHMARK_MAIN();
