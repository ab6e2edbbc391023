// A sphere of `radius` world units, scaled by the object's largest scale.
#pragma once

#include "platform/backends/physics3d/Collider3D.h"

namespace horror {

class SphereCollider3D : public Collider3D {
 public:
  float radius = 0.5f;
  Shape3D worldShape() const override;
};

}  // namespace horror
