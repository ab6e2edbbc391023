// Holding the phone upright starts "GyroComplete", once.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/components/flowchart/Flowchart.h"

namespace horror {

class BearGyro : public Component {
 public:
  ComponentRef<Flowchart> fc;
  bool isGame = false;

  void dump(DumpWriter& w) const override;  // what it listens to
  void onUpdate() override;
};

}  // namespace horror
