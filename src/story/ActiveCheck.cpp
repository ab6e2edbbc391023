#include "story/ActiveCheck.h"

#include "platform/Engine.h"
#include "platform/Registry.h"

namespace horror {

void ActiveCheck::onUpdate() { engine().log().write("IsActive!!!"); }

HORROR_COMPONENT(ActiveCheck) {}

}  // namespace horror
