// Fixes the app's screen at 720 x 1280 pixels, not full screen, when it is created.
#pragma once

#include "platform/core/Component.h"

namespace horror {

class ResolutionFixer : public Component {
 public:
  static constexpr int kWidth = 720, kHeight = 1280;  // pixels
  void onCreate() override;
};

}  // namespace horror
