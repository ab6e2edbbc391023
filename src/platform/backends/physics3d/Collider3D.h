// The common part of the 3D shapes. `center` is in the object's own space.
#pragma once

#include <optional>

#include "platform/core/Component.h"
#include "platform/services/Math.h"

namespace horror {

class PhysicsWorld3D;

// A shape placed in the world for one step.
struct Shape3D {
  enum class Kind { Box, Sphere } kind = Kind::Box;
  Vec3 centre;
  Vec3 axes[3];    // unit axes of a box
  Vec3 half;       // half extents of a box
  float radius = 0;
};

bool overlaps(const Shape3D& a, const Shape3D& b);
// The distance along the ray (origin, unit direction) to where it first enters the
// shape; 0 when the origin is inside it; none when it misses.
std::optional<float> rayDistance(const Shape3D& s, Vec3 origin, Vec3 direction);

class Collider3D : public Component {
 public:
  bool isTrigger = false;
  Vec3 center;

  virtual Shape3D worldShape() const = 0;
  // Whether this shape's object (or an ancestor) carries a live Rigidbody3D.
  bool moving() const;

  void onEnable() override;
  void onDisable() override;

 private:
  PhysicsWorld3D* world_ = nullptr;
};

}  // namespace horror
