// The game clock. `time()` is the time since app start at the beginning of the
// current frame and stays constant within a frame; `deltaTime()` is the length of
// the previous frame. Two drivers: real time, and a virtual clock stepped by a
// fixed delta (1/60 s by default) so that tests count frames exactly.
#pragma once

#include <chrono>
#include <cstdint>

namespace horror {

class Clock {
 public:
  enum class Mode { Real, Virtual };

  explicit Clock(Mode mode = Mode::Virtual, double virtualDelta = 1.0 / 60.0);

  // Advances to the next frame: called once by the engine at the start of a frame.
  void beginFrame();

  double time() const { return time_; }                  // seconds since start, this frame
  double deltaTime() const { return delta_; }            // seconds, previous frame
  double unscaledTime() const { return time_; }          // no time scale in this game
  std::int64_t frameCount() const { return frames_; }    // frames begun so far
  Mode mode() const { return mode_; }
  double virtualDelta() const { return virtualDelta_; }

  // Seconds of real (wall-clock) time since this clock was made, for flush pacing
  // in real mode and for measurements; virtual mode reports virtual time here too.
  double wallTime() const;

 private:
  Mode mode_;
  double virtualDelta_;
  double time_ = 0;
  double delta_ = 0;
  std::int64_t frames_ = 0;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace horror
