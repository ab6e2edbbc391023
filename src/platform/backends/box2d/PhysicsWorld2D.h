// The 2D physics world on Box2D: a System stepped in the engine's fixed 0.02 s
// steps. Scene objects take part through Rigidbody2D and the 2D colliders; the
// first of them to come alive adds the world to its engine (PhysicsWorld2D::of),
// so no composition root has to wire it.
//
// Units: metres, seconds, radians inside Box2D; world units of the scene outside
// (one world unit is one metre).
//
// Each step: objects moved by code carry their bodies along (and bodies of objects
// being destroyed stop colliding), Box2D steps, bodies write their positions back,
// then contacts are delivered: onContactEnter on the step a pair starts touching,
// onContactStay on every later step while it touches. Both objects of a pair hear
// of it. Contacts need a dynamic body on one side (Box2D's rule).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <box2d/box2d.h>

#include "platform/core/Engine.h"
#include "platform/services/Math.h"

namespace horror {

class Collider2D;
class Rigidbody2D;

class PhysicsWorld2D : public System {
 public:
  static constexpr Vec2 kDefaultGravity{0, -9.81f};  // metres per second squared

  PhysicsWorld2D();
  ~PhysicsWorld2D() override;

  // The engine's world, added as a service and a System when absent.
  static PhysicsWorld2D& of(Engine& engine);
  // The engine's world, or nullptr when no 2D physics ran yet.
  static PhysicsWorld2D* find(Engine& engine) { return engine.service<PhysicsWorld2D>(); }

  Vec2 gravity() const;
  void setGravity(Vec2 g);  // metres per second squared

  // The collider whose shape contains the world point (triggers included); when
  // several do, the one that came alive last (drawn on top). nullptr: none.
  Collider2D* overlapPoint(Vec2 world) const;

  // An impulse away from `at` on every dynamic body within `radius`, scaled by
  // 1 − distance / radius (newton-seconds at the centre: `impulse`).
  void explode(Vec2 at, float radius, float impulse);

  b2World& world() { return world_; }
  int bodyCount() const { return world_.GetBodyCount(); }

  void fixedStep(Engine& engine, double dt) override;
  GameObject* pick(Engine& engine, Vec2 canvas) override;
  void sceneUnloading(Engine& engine) override;

  // Used by the components.
  void add(Collider2D& c);
  void remove(Collider2D& c);
  void add(Rigidbody2D& r);
  void remove(Rigidbody2D& r);
  std::uint64_t nextSequence() { return ++sequence_; }

 private:
  class Listener;
  void deliver(bool enter);

  b2World world_;
  std::unique_ptr<Listener> listener_;
  std::vector<Collider2D*> colliders_;
  std::vector<Rigidbody2D*> bodies_;
  std::uint64_t sequence_ = 0;
};

// Angle about z (radians) of a rotation that turns about z only.
float angleOf(Quat q);
Quat rotationOf(float angleRadians);

}  // namespace horror
