// 3D contacts, a small layer of our own for rooms looked around in: boxes
// (oriented, any rotation) and spheres, solid or trigger, overlap tests only.
// Ray casts find the nearest shape along a ray (taps through the main camera).
// Limits: no dynamics (nothing falls, nothing is pushed apart), no continuous
// collision; a pair is tested only when at least one of its objects
// carries a live Rigidbody3D (the moving side, e.g. a camera), so static scenery
// never reports contacts against itself. Shapes are tested where their objects
// are at the step; per step, a pair that starts to overlap gets onContactEnter,
// a pair that keeps overlapping onContactStay (every step after the first).
#pragma once

#include <cmath>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/services/Math.h"

namespace horror {

class Collider3D;

class PhysicsWorld3D : public System {
 public:
  static PhysicsWorld3D& of(Engine& engine);

  void fixedStep(Engine& engine, double dt) override;
  // A tap at a canvas point: the nearest shape on the main camera's ray through it.
  GameObject* pick(Engine& engine, Vec2 canvas) override;
  int pickOrder() const override { return 0; }

  struct Hit {
    Collider3D* collider = nullptr;
    float distance = 0;
    Vec3 point;
  };
  // The nearest live shape the ray enters within `maxDistance` (triggers included).
  // Shapes on `except` (the camera casting a tap's ray carries a body of its own) are passed through.
  std::optional<Hit> raycast(Vec3 origin, Vec3 direction, float maxDistance = INFINITY,
                             const GameObject* except = nullptr) const;
  void add(Collider3D& c);
  void remove(Collider3D& c);

 private:
  std::vector<Collider3D*> colliders_;
  std::set<std::pair<const Collider3D*, const Collider3D*>> touching_;
};

}  // namespace horror
