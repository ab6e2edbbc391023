// A text that blinks for as long as it exists: 2 s in, 1 s out.
#pragma once

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/ui/Text.h"

namespace horror {

class TextFade : public Component {
 public:
  static constexpr float kRateIn = 0.5f;   // alpha per second
  static constexpr float kRateOut = 1.0f;

  void FadeTextToFullAlpha() { startRoutine(toFull()); }
  void FadeTextToZero() { startRoutine(toZero()); }
  void onCreate() override;

 private:
  Routine toFull();
  Routine toZero();
  ComponentRef<Text> text_;
};

}  // namespace horror
