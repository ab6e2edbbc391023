#include "platform/services/Clock.h"

namespace horror {

Clock::Clock(Mode mode, double virtualDelta)
    : mode_(mode), virtualDelta_(virtualDelta), start_(std::chrono::steady_clock::now()) {}

void Clock::beginFrame() {
  double previous = time_;
  if (mode_ == Mode::Virtual) {
    // Computed from the frame count, not accumulated, so that frame N is always at
    // exactly N * delta and long runs do not drift.
    time_ = static_cast<double>(frames_) * virtualDelta_;
  } else {
    time_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }
  delta_ = frames_ == 0 ? (mode_ == Mode::Virtual ? virtualDelta_ : 0.0) : time_ - previous;
  ++frames_;
}

double Clock::wallTime() const {
  if (mode_ == Mode::Virtual) return time_;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

}  // namespace horror
