#include "effects/FadeImage.h"

#include "platform/Engine.h"
#include "platform/Registry.h"

namespace horror {

void FadeImage::onCreate() {
  image_ = gameObject().componentRef<Image>();
  FadeTextToFullAlpha();
}

Routine FadeImage::toFull() {
  if (!image_) co_return;
  image_->color.a = 0;
  while (image_ && image_->color.a < 1.0f) {
    image_->color.a += kRateIn * static_cast<float>(engine().clock().deltaTime());
    co_await Wait::nextFrame();
  }
  FadeTextToZero();
}

Routine FadeImage::toZero() {
  if (!image_) co_return;
  image_->color.a = 1;
  while (image_ && image_->color.a > 0.0f) {
    image_->color.a -= kRateOut * static_cast<float>(engine().clock().deltaTime());
    co_await Wait::nextFrame();
  }
  FadeTextToFullAlpha();
}

HORROR_COMPONENT(FadeImage) {
  t.op("FadeTextToFullAlpha", &FadeImage::FadeTextToFullAlpha).op("FadeTextToZero", &FadeImage::FadeTextToZero);
}

}  // namespace horror
