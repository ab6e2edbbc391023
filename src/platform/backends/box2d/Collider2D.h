// The common part of the 2D shapes (BoxCollider2D, CircleCollider2D). A shape
// belongs to the nearest live Rigidbody2D on its object or above; without one it
// is a static shape of its own. A trigger reports contacts and lets bodies pass.
#pragma once

#include <cstdint>

#include <box2d/box2d.h>

#include "platform/core/Component.h"
#include "platform/services/Math.h"

namespace horror {

class PhysicsWorld2D;
class Rigidbody2D;

class Collider2D : public Component {
 public:
  bool isTrigger = false;
  Vec2 offset;              // world units, in the object's own space
  float density = 1;        // kilograms per square metre
  float friction = 0.4f;
  float restitution = 0;

  b2Fixture* fixture() const { return fixture_; }
  Rigidbody2D* attachedRigidbody() const { return rigidbody_; }
  std::uint64_t sequence() const { return sequence_; }
  bool containsPoint(Vec2 world) const;

  void onEnable() override;
  void onDisable() override;

 protected:
  // Fills `shape` for a body at `bodyPos` / `bodyAngle`; answers the shape to use.
  virtual b2Shape& makeShape(b2Vec2 centre, float angle, Vec3 scale) = 0;

 private:
  friend class PhysicsWorld2D;
  friend class Rigidbody2D;
  void attach();
  void detach();
  void beforeStep();

  PhysicsWorld2D* world_ = nullptr;
  Rigidbody2D* rigidbody_ = nullptr;
  b2Body* ownBody_ = nullptr;  // static body when no rigidbody carries the shape
  b2Fixture* fixture_ = nullptr;
  std::uint64_t sequence_ = 0;
  Vec3 written_;
};

}  // namespace horror
