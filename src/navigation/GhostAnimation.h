// Lets the end of a ghost animation run the story block "ClearAR".
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace horror {

class Flowchart;

class GhostAnimation : public Component {
 public:
  ComponentRef<Flowchart> fc;
  static constexpr const char* kBlock = "ClearAR";

  void AnimOver();  // bound to the animation's last event
};

}  // namespace horror
