// Starts the block whose name the story holds in "TargetBlock".
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/components/flowchart/Flowchart.h"

namespace horror {

class MissionStart : public Component {
 public:
  ComponentRef<Flowchart> fc;
  std::string missionBlock;

  void StartMission();
};

}  // namespace horror
