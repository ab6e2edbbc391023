// On the content of a tag in the AR scene: once the tag has been in view
// continuously for about two seconds, opens the current mission's scene. The gauge
// restarts from 0 each time the tag comes into view (the object becomes active).
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Routine.h"

namespace horror {

class Image;

class ARtargeted : public Component {
 public:
  ComponentRef<Image> fill;  // the progress gauge

  static constexpr float kStep = 0.1f;   // gauge per step
  static constexpr double kWait = 0.1;   // seconds per step
  static constexpr float kLimit = 2.0f;  // gauge value that opens the scene

  float progress() const { return enableTime; }
  void onEnable() override;

 private:
  Routine Gauge();
  float enableTime = 0;
};

}  // namespace horror
