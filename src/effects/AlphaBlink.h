// The blink that FadeImage and TextFade share: the alpha of a colour rises from 0
// to 1 at `rateIn` per second, falls back at `rateOut`, and starts again, for as
// long as the object exists. The component that derives names the colour.
#pragma once

#include "platform/core/Component.h"
#include "platform/services/Math.h"

namespace horror {

class AlphaBlink : public Component {
 public:
  void FadeTextToFullAlpha() { startRoutine(toFull()); }
  void FadeTextToZero() { startRoutine(toZero()); }
  void onCreate() override;

 protected:
  AlphaBlink(float rateIn, float rateOut) : rateIn_(rateIn), rateOut_(rateOut) {}
  // The colour that blinks, null once its control is gone (the blink then stops).
  virtual Color* blinking() = 0;
  // Called once in onCreate, before the first fade in.
  virtual void attach() = 0;

 private:
  Routine toFull();
  Routine toZero();
  float rateIn_, rateOut_;  // alpha per second
};

}  // namespace horror
