// The game's random source, seedable so that tests replay a run exactly.
#pragma once

#include <cstdint>
#include <random>

namespace horror {

class Random {
 public:
  explicit Random(std::uint64_t seed = std::random_device{}());
  void seed(std::uint64_t seed) { engine_.seed(seed); }

  // An integer in [min, max): max itself never comes out; min when max <= min.
  int range(int min, int max);
  // A float in [min, max]: both ends can come out.
  float range(float min, float max);

 private:
  std::mt19937_64 engine_;
};

}  // namespace horror
