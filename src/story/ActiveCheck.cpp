/*
 * Writes one fixed log line per update and keeps no state.
 */
#include "story/ActiveCheck.h"

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"

namespace horror {

void ActiveCheck::onUpdate() { engine().log().write("IsActive!!!"); }

HORROR_COMPONENT(ActiveCheck) {}

}  // namespace horror
