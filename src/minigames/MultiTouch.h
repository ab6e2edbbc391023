// One finger on the eye, another on the key.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/components/flowchart/Flowchart.h"

namespace horror {

class MultiTouch : public Component {
 public:
  ComponentRef<Flowchart> fc;
  bool leftEye = false;
  bool isEyeShut = false;
  std::vector<ObjectRef> eyes;  // only the first is used
  ObjectRef key;

  void dump(DumpWriter& w) const override;  // what it listens to
  void onUpdate() override;
};

}  // namespace horror
