#include "platform/services/Random.h"

#include <cmath>

namespace horror {

// The draws are written out rather than left to <random>'s distributions, whose
// algorithms each standard library picks for itself: a seeded run (a test, a replay)
// must draw the same numbers on every build, native (libstdc++) and web (libc++).
// These are the mappings libstdc++ uses, so the native sequences stay as they were.

namespace {
// GCC and clang's 128-bit integer (also emscripten's); __extension__ keeps -Wpedantic quiet.
__extension__ typedef unsigned __int128 Wide;
}  // namespace

Random::Random(std::uint64_t seed) : engine_(seed) {}

int Random::range(int min, int max) {
  if (max <= min) return min;
  // Lemire's nearly divisionless mapping of a 64-bit draw onto [0, span).
  const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::uint32_t>(max - 1) -
                                                        static_cast<std::uint32_t>(min)) + 1;
  Wide product = static_cast<Wide>(engine_()) * span;
  auto low = static_cast<std::uint64_t>(product);
  if (low < span) {
    const std::uint64_t threshold = -span % span;
    while (low < threshold) {
      product = static_cast<Wide>(engine_()) * span;
      low = static_cast<std::uint64_t>(product);
    }
  }
  return static_cast<int>(static_cast<std::uint32_t>(min) + static_cast<std::uint32_t>(product >> 64));
}

float Random::range(float min, float max) {
  if (max <= min) return min;
  // A float in [0, 1) from one 64-bit draw, then scaled; the top is widened by one ulp
  // so that max itself can come out.
  const float top = std::nextafter(max, max + 1.0f);
  float unit = static_cast<float>(engine_()) / 18446744073709551616.0f;  // 2^64
  if (unit >= 1.0f) unit = std::nextafter(1.0f, 0.0f);
  const float v = unit * (top - min) + min;
  return v > max ? max : v;
}

}  // namespace horror
