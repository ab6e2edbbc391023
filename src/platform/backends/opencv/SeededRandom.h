// A small random source whose sequence is the same with every standard library
// (std's distributions are not), so that generated tags and test sets can be made
// again bit for bit from their seed.
// That holds only when the draws are taken in a fixed order: C++ leaves the order of a
// call's arguments unspecified (gcc takes them last first, clang first first), so two
// draws are never arguments of the same call or constructor; take them one per
// declaration, or in a braced list, which is evaluated left to right.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <random>

namespace horror {

class SeededRandom {
 public:
  explicit SeededRandom(std::uint32_t seed) : engine_(seed) {}
  // Uniform in [0, 1).
  double unit() { return static_cast<double>(engine_()) / 4294967296.0; }
  double range(double lo, double hi) { return lo + (hi - lo) * unit(); }
  // Uniform integer in [lo, hi].
  int between(int lo, int hi) { return lo + static_cast<int>(unit() * (hi - lo + 1)); }
  // Three draws in [lo, hi), the last one drawn first: a colour, in the order the
  // committed tags and the test sets were first drawn in.
  std::array<double, 3> triple(double lo, double hi) {
    double third = range(lo, hi), second = range(lo, hi);
    return {range(lo, hi), second, third};
  }
  // Standard normal (Box-Muller).
  double normal() {
    double u = 1.0 - unit(), v = unit();
    return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
  }

 private:
  std::mt19937 engine_;
};

}  // namespace horror
