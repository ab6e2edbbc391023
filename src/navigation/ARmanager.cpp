/*
 * Registers the newest instance as the current AR target receiver.
 */
#include "navigation/ARmanager.h"

#include "platform/core/Registry.h"

namespace horror {

ARmanager* ARmanager::instance = nullptr;

ARmanager::~ARmanager() {
  // Each pointer is cleared only if it still points here, so destroying an older instance leaves a
  // newer one registered.
  if (instance == this) instance = nullptr;
  if (ArTargetReceiver::current == this) ArTargetReceiver::current = nullptr;
}

void ARmanager::onCreate() {
  instance = this;
  ArTargetReceiver::current = this;
}

HORROR_COMPONENT(ARmanager) { t.field("targetAR", &ARmanager::targetAR); }

}  // namespace horror
