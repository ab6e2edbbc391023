/*
 * Builds the collider's Box2D box from its size and the object's scale, and registers its
 * settings. The shape is a member that each call overwrites, so the returned reference shows the
 * latest call's box.
 */
#include "platform/backends/box2d/BoxCollider2D.h"

#include <cmath>

#include "platform/core/Registry.h"

namespace horror {

b2Shape& BoxCollider2D::makeShape(b2Vec2 centre, float angle, Vec3 scale) {
  // SetAsBox takes half extents: size 2 at scale -3 gives 3. The absolute value allows mirrored
  // objects, and the minimum keeps a zero size from making a flat box.
  shape_.SetAsBox(std::max(0.001f, std::abs(size.x * scale.x) / 2), std::max(0.001f, std::abs(size.y * scale.y) / 2),
                  centre, angle);
  return shape_;
}

HORROR_COMPONENT(BoxCollider2D) {
  t.field("size", &BoxCollider2D::size)
      .field<Vec2>("offset", &BoxCollider2D::offset)
      .field<bool>("isTrigger", &BoxCollider2D::isTrigger)
      .field<float>("density", &BoxCollider2D::density)
      .field<float>("friction", &BoxCollider2D::friction)
      .field<float>("restitution", &BoxCollider2D::restitution);
}

}  // namespace horror
