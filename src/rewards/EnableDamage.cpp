/*
 * Turns each activation of its object into one `Damage` call on the linked hearts display, or a
 * log line when none is linked.
 */
#include "rewards/EnableDamage.h"

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "rewards/HeartUI.h"

namespace horror {

void EnableDamage::onEnable() {
  if (hu)
    hu->Damage();
  else
    engine().log().write("EnableDamage: no HeartUI to call");
}

HORROR_COMPONENT(EnableDamage) { t.field("hu", &EnableDamage::hu); }

}  // namespace horror
