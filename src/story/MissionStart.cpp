/*
 * Fetches the block name from the flowchart at each start, overwriting whatever missionBlock held,
 * then runs that block.
 */
#include "story/MissionStart.h"

#include "platform/core/Registry.h"

namespace horror {

void MissionStart::StartMission() {
  if (!fc) return;
  missionBlock = fc->getStringVariable("TargetBlock");
  fc->executeBlock(missionBlock);
}

HORROR_COMPONENT(MissionStart) {
  t.field("fc", &MissionStart::fc).field("missionBlock", &MissionStart::missionBlock).op("StartMission", &MissionStart::StartMission);
}

}  // namespace horror
