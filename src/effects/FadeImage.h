// An interface image that blinks slowly for as long as it exists: 2 s in, 2 s out.
#pragma once

#include "effects/AlphaBlink.h"
#include "platform/core/Handle.h"
#include "platform/components/ui/Image.h"

namespace horror {

class FadeImage : public AlphaBlink {
 public:
  static constexpr float kRateIn = 0.5f;  // alpha per second
  static constexpr float kRateOut = 0.5f;

  FadeImage() : AlphaBlink(kRateIn, kRateOut) {}

 private:
  void attach() override;
  Color* blinking() override { return image_ ? &image_->color : nullptr; }
  ComponentRef<Image> image_;
};

}  // namespace horror
