// An interface image that blinks slowly for as long as it exists: 2 s in, 2 s out.
#pragma once

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/ui/Image.h"

namespace horror {

class FadeImage : public Component {
 public:
  static constexpr float kRateIn = 0.5f;   // alpha per second
  static constexpr float kRateOut = 0.5f;

  void FadeTextToFullAlpha() { startRoutine(toFull()); }
  void FadeTextToZero() { startRoutine(toZero()); }
  void onCreate() override;

 private:
  Routine toFull();
  Routine toZero();
  ComponentRef<Image> image_;
};

}  // namespace horror
