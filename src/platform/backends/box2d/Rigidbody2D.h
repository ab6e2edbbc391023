// A 2D body on a scene object: dynamic (moved by gravity and contacts), kinematic
// (moved only by code) or static. Colliders on the object or its descendants
// become its shapes.
#pragma once

#include <optional>
#include <string>

#include <box2d/box2d.h>

#include "platform/core/Component.h"
#include "platform/services/Math.h"

namespace horror {

class PhysicsWorld2D;

class Rigidbody2D : public Component {
 public:
  std::string bodyType = "dynamic";  // "dynamic", "kinematic" or "static"
  float gravityScale = 1;
  bool fixedRotation = false;
  float linearDamping = 0;           // 1/s

  // Moves the body to the world point at the next physics step (velocity cleared).
  void MovePosition(Vec2 world);
  Vec2 velocity() const;             // metres per second
  void setVelocity(Vec2 v);
  void applyImpulse(Vec2 impulse, Vec2 atWorld);

  // The Box2D body, made on first use while the component is live.
  b2Body* ensureBody();
  b2Body* body() const { return body_; }

  void onEnable() override;
  void onDisable() override;

 private:
  friend class PhysicsWorld2D;
  void beforeStep();
  void afterStep();

  PhysicsWorld2D* world_ = nullptr;
  b2Body* body_ = nullptr;
  std::optional<Vec2> pendingMove_;
  Vec3 written_;  // the world position the last step wrote
};

}  // namespace horror
