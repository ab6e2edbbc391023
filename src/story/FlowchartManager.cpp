/*
 * Starts a named flowchart block.
 */
#include "story/FlowchartManager.h"

#include "platform/core/Registry.h"

namespace horror {

FlowchartManager* FlowchartManager::instance = nullptr;

FlowchartManager::~FlowchartManager() {
  // Clears the pointer only while it still names this object, so a manager created later stays
  // reachable.
  if (instance == this) instance = nullptr;
}

void FlowchartManager::BlockChange() {
  if (fc) fc->executeBlock(targetBlock);
}

HORROR_COMPONENT(FlowchartManager) {
  t.field("targetBlock", &FlowchartManager::targetBlock).op("BlockChange", &FlowchartManager::BlockChange);
}

}  // namespace horror
