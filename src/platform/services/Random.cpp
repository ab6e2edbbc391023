#include "platform/services/Random.h"

#include <cmath>

namespace horror {

Random::Random(std::uint64_t seed) : engine_(seed) {}

int Random::range(int min, int max) {
  if (max <= min) return min;
  std::uniform_int_distribution<int> dist(min, max - 1);
  return dist(engine_);
}

float Random::range(float min, float max) {
  if (max <= min) return min;
  // uniform_real_distribution is half-open; widening the top by one ulp makes max reachable.
  std::uniform_real_distribution<float> dist(min, std::nextafter(max, max + 1.0f));
  float v = dist(engine_);
  return v > max ? max : v;
}

}  // namespace horror
