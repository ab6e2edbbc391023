// Placed on an object a mission's flowchart shows on a failure: every activation
// of the object is one failure of the hearts display `hu`.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace horror {

class HeartUI;

class EnableDamage : public Component {
 public:
  ComponentRef<HeartUI> hu;

  void onEnable() override;
};

}  // namespace horror
