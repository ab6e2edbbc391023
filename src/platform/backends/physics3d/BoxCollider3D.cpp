/*
 * Places a box collider in the world by applying its object's position, rotation and scale to the
 * local centre and size, and registers the component's fields.
 */
#include "platform/backends/physics3d/BoxCollider3D.h"

#include <cmath>

#include "platform/core/Registry.h"
#include "platform/core/WorldTransform.h"

namespace horror {

Shape3D BoxCollider3D::worldShape() const {
  Shape3D s;
  s.kind = Shape3D::Kind::Box;
  s.centre = localToWorld(gameObject(), center);
  Quat r = worldRotation(gameObject());
  s.axes[0] = r.rotate({1, 0, 0});
  s.axes[1] = r.rotate({0, 1, 0});
  s.axes[2] = r.rotate({0, 0, 1});
  Vec3 sc = worldScale(gameObject());
  // The absolute value keeps half extents non-negative under a mirroring scale: size 2 at scale -3
  // gives 3.
  s.half = {std::abs(size.x * sc.x) / 2, std::abs(size.y * sc.y) / 2, std::abs(size.z * sc.z) / 2};
  return s;
}

HORROR_COMPONENT(BoxCollider3D) {
  t.field("size", &BoxCollider3D::size)
      .field<Vec3>("center", &BoxCollider3D::center)
      .field<bool>("isTrigger", &BoxCollider3D::isTrigger);
}

}  // namespace horror
