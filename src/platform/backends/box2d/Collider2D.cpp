/*
 * Keeps one Box2D fixture in place while the component is enabled. Enabling registers the collider
 * with the world and attaches its shape to the nearest live Rigidbody2D that has a body, or else
 * to a static body made here. Before a step, a collider without a fixture tries to attach again,
 * and one with its own body follows its object. Box2D frees fixtures together with their body, so
 * code that destroys a body must also clear the pointers held here.
 */
#include "platform/backends/box2d/Collider2D.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/WorldTransform.h"
#include "platform/backends/box2d/PhysicsWorld2D.h"
#include "platform/backends/box2d/Rigidbody2D.h"

namespace horror {

void Collider2D::onEnable() {
  world_ = &PhysicsWorld2D::of(engine());
  sequence_ = world_->nextSequence();
  world_->add(*this);
  attach();
}

void Collider2D::onDisable() {
  if (!world_) return;
  detach();
  world_->remove(*this);
}

bool Collider2D::containsPoint(Vec2 p) const { return fixture_ && fixture_->TestPoint(b2Vec2(p.x, p.y)); }

void Collider2D::attach() {
  if (fixture_ || !isLive()) return;
  b2Body* body = nullptr;
  for (GameObject* o = &gameObject(); o && !body; o = o->parent())
    if (auto* rb = o->getComponent<Rigidbody2D>(); rb && rb->isLive()) {
      // The rigidbody may come alive after this collider on the same object.
      body = rb->ensureBody();
      if (body) rigidbody_ = rb;
    }
  Vec3 pos = localToWorld(gameObject(), Vec3{offset.x, offset.y, 0});
  float angle = angleOf(worldRotation(gameObject()));
  if (!body) {
    b2BodyDef def;
    def.type = b2_staticBody;
    def.position.Set(pos.x, pos.y);
    def.angle = angle;
    ownBody_ = world_->world().CreateBody(&def);
    body = ownBody_;
    written_ = worldPosition(gameObject());
  }
  // The shape is placed in the body's frame: a collider at (3, 0) on a body at (1, 0) turned by 90
  // degrees gets (0, -2).
  b2Vec2 rel = b2MulT(b2Rot(body->GetAngle()), b2Vec2(pos.x, pos.y) - body->GetPosition());
  b2FixtureDef def;
  def.shape = &makeShape(rel, angle - body->GetAngle(), worldScale(gameObject()));
  def.isSensor = isTrigger;
  def.density = density;
  def.friction = friction;
  def.restitution = restitution;
  def.userData.pointer = reinterpret_cast<uintptr_t>(this);
  fixture_ = body->CreateFixture(&def);
}

void Collider2D::detach() {
  // A fixture on a static body of its own needs no call here, because DestroyBody below frees it.
  if (fixture_ && !ownBody_) fixture_->GetBody()->DestroyFixture(fixture_);
  fixture_ = nullptr;
  rigidbody_ = nullptr;
  if (ownBody_) world_->world().DestroyBody(ownBody_);
  ownBody_ = nullptr;
}

void Collider2D::beforeStep() {
  if (!fixture_) {
    attach();
    return;
  }
  if (!ownBody_) return;
  GameObject& o = gameObject();
  ownBody_->SetEnabled(!o.destroyRequested());
  Vec3 now = worldPosition(o);
  if (!(now == written_)) {
    Vec3 pos = localToWorld(o, Vec3{offset.x, offset.y, 0});
    ownBody_->SetTransform(b2Vec2(pos.x, pos.y), angleOf(worldRotation(o)));
    written_ = now;
  }
}

}  // namespace horror
