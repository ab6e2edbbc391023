#include "effects/TextFade.h"

#include "platform/Engine.h"
#include "platform/Registry.h"

namespace horror {

namespace {
// Single-precision steps of rate × 1/60 s fall a hair short of 1 (or of 0) after
// the exact number of frames; ending within this margin keeps 0.5 alpha per second
// at 120 frames, as the blink is meant to last.
constexpr float kSettle = 1e-4f;
}  // namespace

void TextFade::onCreate() {
  text_ = gameObject().componentRef<Text>();
  FadeTextToFullAlpha();
}

Routine TextFade::toFull() {
  if (!text_) co_return;
  text_->color.a = 0;
  while (text_ && text_->color.a < 1.0f - kSettle) {
    text_->color.a += kRateIn * static_cast<float>(engine().clock().deltaTime());
    co_await Wait::nextFrame();
  }
  FadeTextToZero();
}

Routine TextFade::toZero() {
  if (!text_) co_return;
  text_->color.a = 1;
  while (text_ && text_->color.a > kSettle) {
    text_->color.a -= kRateOut * static_cast<float>(engine().clock().deltaTime());
    co_await Wait::nextFrame();
  }
  FadeTextToFullAlpha();
}

HORROR_COMPONENT(TextFade) {
  t.op("FadeTextToFullAlpha", &TextFade::FadeTextToFullAlpha).op("FadeTextToZero", &TextFade::FadeTextToZero);
}

}  // namespace horror
