/*
 * Supplies the circle for the shared collider code and registers the component's fields by name.
 */
#include "platform/backends/box2d/CircleCollider2D.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Registry.h"

namespace horror {

b2Shape& CircleCollider2D::makeShape(b2Vec2 centre, float, Vec3 scale) {
  shape_.m_p = centre;
  // Absolute values keep a mirrored object's radius positive, and the floor keeps it above zero:
  // radius 0.5 at scale (-2, 1) gives 1.
  shape_.m_radius = std::max(0.001f, radius * std::max(std::abs(scale.x), std::abs(scale.y)));
  return shape_;
}

HORROR_COMPONENT(CircleCollider2D) {
  t.field("radius", &CircleCollider2D::radius)
      .field<Vec2>("offset", &CircleCollider2D::offset)
      .field<bool>("isTrigger", &CircleCollider2D::isTrigger)
      .field<float>("density", &CircleCollider2D::density)
      .field<float>("friction", &CircleCollider2D::friction)
      .field<float>("restitution", &CircleCollider2D::restitution);
}

}  // namespace horror
