// Holding the phone upright starts "GyroComplete", once.
#pragma once

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/flowchart/Flowchart.h"

namespace horror {

class BearGyro : public Component {
 public:
  ComponentRef<Flowchart> fc;
  bool isGame = false;

  void onUpdate() override;
};

}  // namespace horror
