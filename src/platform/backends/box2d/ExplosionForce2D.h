// The explosion of the destruction kit: an impulse away from a point on every
// dynamic 2D body within `radius`.
#pragma once

#include "platform/core/Component.h"
#include "platform/services/Math.h"

namespace horror {

class ExplosionForce2D : public Component {
 public:
  float force = 5;   // newton-seconds at the centre, falling to 0 at the radius
  float radius = 5;  // world units

  void doExplosion(Vec2 at);
  static ExplosionForce2D* find(Engine& engine);  // the scene's live one, if any
};

}  // namespace horror
