/*
 * Starts the target block on every tap while isClicked is false; a tap does not set the flag
 * itself.
 */
#include "minigames/ClickToOpen.h"

#include "platform/core/Registry.h"

namespace horror {

void ClickToOpen::onTap() {
  if (!isClicked && fc) fc->executeBlock(targetBlock);
}

HORROR_COMPONENT(ClickToOpen) {
  t.field("targetBlock", &ClickToOpen::targetBlock)
      .field("fc", &ClickToOpen::fc)
      .field("isClicked", &ClickToOpen::isClicked)
      .op("ClickCheck", &ClickToOpen::ClickCheck);
}

}  // namespace horror
