/*
 * Stops the running blocks before it starts "Quiz", since the reverse order would stop "Quiz" too.
 */
#include "story/ReturnButton.h"

#include "platform/core/Registry.h"

namespace horror {

void ReturnButton::Return() {
  if (!_flowchart) return;
  _flowchart->stopAllBlocks();
  _flowchart->executeBlock("Quiz");
}

HORROR_COMPONENT(ReturnButton) { t.field("_flowchart", &ReturnButton::_flowchart).op("Return", &ReturnButton::Return); }

}  // namespace horror
