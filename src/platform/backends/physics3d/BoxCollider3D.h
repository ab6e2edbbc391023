// An oriented box, `size` world units along the object's axes before its scale.
#pragma once

#include "platform/backends/physics3d/Collider3D.h"

namespace horror {

class BoxCollider3D : public Collider3D {
 public:
  Vec3 size{1, 1, 1};
  Shape3D worldShape() const override;
};

}  // namespace horror
