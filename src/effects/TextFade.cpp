#include "effects/TextFade.h"

#include "platform/Engine.h"
#include "platform/Registry.h"

namespace horror {

void TextFade::onCreate() {
  text_ = gameObject().componentRef<Text>();
  FadeTextToFullAlpha();
}

Routine TextFade::toFull() {
  if (!text_) co_return;
  text_->color.a = 0;
  while (text_ && text_->color.a < 1.0f) {
    text_->color.a += kRateIn * static_cast<float>(engine().clock().deltaTime());
    co_await Wait::nextFrame();
  }
  FadeTextToZero();
}

Routine TextFade::toZero() {
  if (!text_) co_return;
  text_->color.a = 1;
  while (text_ && text_->color.a > 0.0f) {
    text_->color.a -= kRateOut * static_cast<float>(engine().clock().deltaTime());
    co_await Wait::nextFrame();
  }
  FadeTextToFullAlpha();
}

HORROR_COMPONENT(TextFade) {
  t.op("FadeTextToFullAlpha", &TextFade::FadeTextToFullAlpha).op("FadeTextToZero", &TextFade::FadeTextToZero);
}

}  // namespace horror
