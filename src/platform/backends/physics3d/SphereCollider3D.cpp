/*
 * Turns the component's local centre and radius into a world-space sphere, reading the owning
 * object's transform afresh on each call.
 */
#include "platform/backends/physics3d/SphereCollider3D.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Registry.h"
#include "platform/core/WorldTransform.h"

namespace horror {

Shape3D SphereCollider3D::worldShape() const {
  Shape3D s;
  s.kind = Shape3D::Kind::Sphere;
  s.centre = localToWorld(gameObject(), center);
  Vec3 sc = worldScale(gameObject());
  // With radius 0.5 and scale (1, -3, 2) this gives 1.5; abs keeps a mirrored axis from counting
  // as small.
  s.radius = radius * std::max({std::abs(sc.x), std::abs(sc.y), std::abs(sc.z)});
  return s;
}

HORROR_COMPONENT(SphereCollider3D) {
  t.field("radius", &SphereCollider3D::radius)
      .field<Vec3>("center", &SphereCollider3D::center)
      .field<bool>("isTrigger", &SphereCollider3D::isTrigger);
}

}  // namespace horror
