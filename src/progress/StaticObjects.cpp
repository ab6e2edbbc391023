#include "progress/StaticObjects.h"

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"

namespace horror {

void StaticObjects::onCreate() {
  if (gameObject().parent()) {
    // Only whole roots survive a scene load; a child would be torn down with its parent.
    engine().log().write("StaticObjects: " + gameObject().path() + " is not a root object and is not kept");
    return;
  }
  engine().markPersistent(gameObject());
}

HORROR_COMPONENT(StaticObjects) {}

}  // namespace horror
