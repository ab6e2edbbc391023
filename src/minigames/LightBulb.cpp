/*
 * Copies a flowchart float into the light; without either one the intensity stays unchanged.
 */
#include "minigames/LightBulb.h"

#include "platform/core/Registry.h"

namespace horror {

void LightBulb::onUpdate() {
  if (light_ && fc) light_->intensity = fc->getFloatVariable("Light");
}

HORROR_COMPONENT(LightBulb) { t.field("fc", &LightBulb::fc); }

}  // namespace horror
