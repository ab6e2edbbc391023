/*
 * Hands the end of an animation over to the flowchart by running one fixed block, or logs when no
 * flowchart is bound.
 */
#include "navigation/GhostAnimation.h"

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/components/flowchart/Flowchart.h"

namespace horror {

void GhostAnimation::AnimOver() {
  if (fc)
    fc->executeBlock(kBlock);
  else
    engine().log().write("GhostAnimation: no flowchart");
}

HORROR_COMPONENT(GhostAnimation) { t.field("fc", &GhostAnimation::fc).op("AnimOver", &GhostAnimation::AnimOver); }

}  // namespace horror
