/*
 * Registers the Rigidbody3D component together with its one field, isKinematic.
 */
#include "platform/backends/physics3d/Rigidbody3D.h"

#include "platform/core/Registry.h"

namespace horror {

HORROR_COMPONENT(Rigidbody3D) { t.field("isKinematic", &Rigidbody3D::isKinematic); }

}  // namespace horror
