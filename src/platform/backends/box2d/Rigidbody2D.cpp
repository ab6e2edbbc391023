/*
 * Owns one Box2D body and keeps it and the scene object in the same place. Before a step, a move
 * made by code is carried to the body; after it, the body's pose is written to the object.
 * written_ records the position both sides last agreed on, which is how a move by code is told
 * from one by physics. Colliders ask for the body through ensureBody and hang their fixtures on
 * it.
 */
#include "platform/backends/box2d/Rigidbody2D.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Registry.h"
#include "platform/core/WorldTransform.h"
#include "platform/backends/box2d/Collider2D.h"
#include "platform/backends/box2d/PhysicsWorld2D.h"

namespace horror {

// world_ has to be set before ensureBody, which makes no body without it.
void Rigidbody2D::onEnable() {
  world_ = &PhysicsWorld2D::of(engine());
  world_->add(*this);
  ensureBody();
}

void Rigidbody2D::onDisable() {
  if (!world_) return;
  world_->remove(*this);
  if (body_) {
    // Shapes of this body go with it; their colliders rebuild on a body of their own
    // at the next step if they stay alive.
    for (b2Fixture* f = body_->GetFixtureList(); f; f = f->GetNext())
      if (auto* c = reinterpret_cast<Collider2D*>(f->GetUserData().pointer)) {
        // Cleared before DestroyBody frees the fixtures. A null fixture_ is also what makes the
        // collider attach again in its beforeStep.
        c->fixture_ = nullptr;
        c->rigidbody_ = nullptr;
      }
    world_->world().DestroyBody(body_);
    body_ = nullptr;
  }
}

b2Body* Rigidbody2D::ensureBody() {
  // Repeated calls answer the same body; the result is null while the component is not live or has
  // no world.
  if (body_ || !isLive() || !world_) return body_;
  b2BodyDef def;
  def.type = bodyType == "static" ? b2_staticBody : bodyType == "kinematic" ? b2_kinematicBody : b2_dynamicBody;
  if (bodyType != "static" && bodyType != "kinematic" && bodyType != "dynamic")
    engine().log().write("Rigidbody2D on " + gameObject().path() + ": unknown bodyType \"" + bodyType +
                         "\", using dynamic");
  // Recording the start position keeps the first beforeStep from taking it for a move by code.
  written_ = worldPosition(gameObject());
  def.position.Set(written_.x, written_.y);
  def.angle = angleOf(worldRotation(gameObject()));
  def.gravityScale = gravityScale;
  def.fixedRotation = fixedRotation;
  def.linearDamping = linearDamping;
  body_ = world_->world().CreateBody(&def);
  return body_;
}

// Of several calls before a step, the last one counts.
void Rigidbody2D::MovePosition(Vec2 p) { pendingMove_ = p; }

Vec2 Rigidbody2D::velocity() const {
  if (!body_) return {};
  b2Vec2 v = body_->GetLinearVelocity();
  return {v.x, v.y};
}

void Rigidbody2D::setVelocity(Vec2 v) {
  if (body_) body_->SetLinearVelocity(b2Vec2(v.x, v.y));
}

void Rigidbody2D::applyImpulse(Vec2 impulse, Vec2 at) {
  if (body_) body_->ApplyLinearImpulse(b2Vec2(impulse.x, impulse.y), b2Vec2(at.x, at.y), true);
}

void Rigidbody2D::beforeStep() {
  if (!body_) return;
  GameObject& o = gameObject();
  body_->SetEnabled(!o.destroyRequested());
  Vec3 now = worldPosition(o);
  if (!(now == written_)) {
    // Code moved the object (a reset to its start): the body follows.
    body_->SetTransform(b2Vec2(now.x, now.y), angleOf(worldRotation(o)));
    body_->SetLinearVelocity(b2Vec2(0, 0));
    written_ = now;
  }
  // Applied after the object's own move, so it wins when both happen before the same step.
  if (pendingMove_) {
    body_->SetTransform(b2Vec2(pendingMove_->x, pendingMove_->y), body_->GetAngle());
    body_->SetLinearVelocity(b2Vec2(0, 0));
    pendingMove_.reset();
  }
}

void Rigidbody2D::afterStep() {
  if (!body_ || body_->GetType() == b2_staticBody) return;
  GameObject& o = gameObject();
  b2Vec2 p = body_->GetPosition();
  Vec3 old = worldPosition(o);
  // Box2D knows no depth, so the object keeps its z.
  setWorldPosition(o, Vec3{p.x, p.y, old.z});
  if (!fixedRotation) {
    Quat parent = o.parent() ? worldRotation(*o.parent()) : Quat{};
    o.transform.rotation = parent.conjugate() * rotationOf(body_->GetAngle());
  }
  // Read back instead of copied from p, because the conversion through the parents can round. The
  // comparison in beforeStep is exact, and a tiny difference would look like a move by code and
  // clear the velocity.
  written_ = worldPosition(o);
}

HORROR_COMPONENT(Rigidbody2D) {
  t.field("bodyType", &Rigidbody2D::bodyType)
      .field("gravityScale", &Rigidbody2D::gravityScale)
      .field("fixedRotation", &Rigidbody2D::fixedRotation)
      .field("linearDamping", &Rigidbody2D::linearDamping);
}

}  // namespace horror
