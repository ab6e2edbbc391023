/*
 * Each time the object is enabled, runs the target block and then sets the target boolean, in that
 * order; without a flowchart it only logs.
 */
#include "navigation/ARtageted_flowchart.h"

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/components/flowchart/Flowchart.h"

namespace horror {

void ARtageted_flowchart::onEnable() {
  if (!fc) {
    engine().log().write("ARtageted_flowchart: no flowchart");
    return;
  }
  fc->executeBlock(targetBlock);
  fc->setBooleanVariable(targetBool, true);
}

HORROR_COMPONENT(ARtageted_flowchart) {
  t.field("fc", &ARtageted_flowchart::fc)
      .field("targetBlock", &ARtageted_flowchart::targetBlock)
      .field("targetBool", &ARtageted_flowchart::targetBool);
}

}  // namespace horror
