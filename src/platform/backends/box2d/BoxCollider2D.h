// A rectangle shape, `size` world units wide and high before the object's scale.
#pragma once

#include "platform/backends/box2d/Collider2D.h"

namespace horror {

class BoxCollider2D : public Collider2D {
 public:
  Vec2 size{1, 1};

 protected:
  b2Shape& makeShape(b2Vec2 centre, float angle, Vec3 scale) override;

 private:
  b2PolygonShape shape_;
};

}  // namespace horror
