// A text that blinks for as long as it exists: 2 s in, 1 s out.
#pragma once

#include "effects/AlphaBlink.h"
#include "platform/core/Handle.h"
#include "platform/components/ui/Text.h"

namespace horror {

class TextFade : public AlphaBlink {
 public:
  static constexpr float kRateIn = 0.5f;  // alpha per second
  static constexpr float kRateOut = 1.0f;

  TextFade() : AlphaBlink(kRateIn, kRateOut) {}

 private:
  void attach() override;
  Color* blinking() override { return text_ ? &text_->color : nullptr; }
  ComponentRef<Text> text_;
};

}  // namespace horror
