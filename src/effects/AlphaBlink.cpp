#include "effects/AlphaBlink.h"

#include "platform/core/Engine.h"

namespace horror {

namespace {
// Single-precision steps of rate × 1/60 s fall a hair short of 1 (or of 0) after
// the exact number of frames; ending within this margin keeps 0.5 alpha per second
// at 120 frames, as the blink is meant to last.
constexpr float kSettle = 1e-4f;
}  // namespace

void AlphaBlink::onCreate() {
  attach();
  FadeTextToFullAlpha();
}

Routine AlphaBlink::toFull() {
  if (!blinking()) co_return;
  blinking()->a = 0;
  while (blinking() && blinking()->a < 1.0f - kSettle) {
    blinking()->a += rateIn_ * static_cast<float>(engine().clock().deltaTime());
    co_await Wait::nextFrame();
  }
  FadeTextToZero();
}

Routine AlphaBlink::toZero() {
  if (!blinking()) co_return;
  blinking()->a = 1;
  while (blinking() && blinking()->a > kSettle) {
    blinking()->a -= rateOut_ * static_cast<float>(engine().clock().deltaTime());
    co_await Wait::nextFrame();
  }
  FadeTextToFullAlpha();
}

}  // namespace horror
