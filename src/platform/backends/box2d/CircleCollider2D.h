// A circle shape of `radius` world units (scaled by the larger of x and y scale).
#pragma once

#include "platform/backends/box2d/Collider2D.h"

namespace horror {

class CircleCollider2D : public Collider2D {
 public:
  float radius = 0.5f;

 protected:
  b2Shape& makeShape(b2Vec2 centre, float angle, Vec3 scale) override;

 private:
  b2CircleShape shape_;
};

}  // namespace horror
