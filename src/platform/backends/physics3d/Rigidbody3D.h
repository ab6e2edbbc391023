// Marks the moving side of 3D contacts (see PhysicsWorld3D): the object is moved
// by code (a camera turned by the gyroscope), and its shapes are tested against
// every other shape.
#pragma once

#include "platform/core/Component.h"

namespace horror {

class Rigidbody3D : public Component {
 public:
  bool isKinematic = true;  // only kinematic bodies exist in this layer
};

}  // namespace horror
