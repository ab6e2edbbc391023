#include "effects/FadeImage.h"

#include "platform/Engine.h"
#include "platform/Registry.h"

namespace horror {

namespace {
// Single-precision steps of rate × 1/60 s fall a hair short of 1 (or of 0) after
// the exact number of frames; ending within this margin keeps 0.5 alpha per second
// at 120 frames, as the blink is meant to last.
constexpr float kSettle = 1e-4f;
}  // namespace

void FadeImage::onCreate() {
  image_ = gameObject().componentRef<Image>();
  FadeTextToFullAlpha();
}

Routine FadeImage::toFull() {
  if (!image_) co_return;
  image_->color.a = 0;
  while (image_ && image_->color.a < 1.0f - kSettle) {
    image_->color.a += kRateIn * static_cast<float>(engine().clock().deltaTime());
    co_await Wait::nextFrame();
  }
  FadeTextToZero();
}

Routine FadeImage::toZero() {
  if (!image_) co_return;
  image_->color.a = 1;
  while (image_ && image_->color.a > kSettle) {
    image_->color.a -= kRateOut * static_cast<float>(engine().clock().deltaTime());
    co_await Wait::nextFrame();
  }
  FadeTextToFullAlpha();
}

HORROR_COMPONENT(FadeImage) {
  t.op("FadeTextToFullAlpha", &FadeImage::FadeTextToFullAlpha).op("FadeTextToZero", &FadeImage::FadeTextToZero);
}

}  // namespace horror
