/*
 * Registers the marker with no fields or operations to load.
 */
#include "platform/components/CameraBackdrop.h"

#include "platform/core/Registry.h"

namespace horror {

HORROR_COMPONENT(CameraBackdrop) {}

}  // namespace horror
