/*
 * Runs Box2D for the engine and turns its contacts into component callbacks. A fixed step first
 * lets colliders and bodies take over changes made in the scene, then steps the world, writes
 * positions back, and delivers the contacts. The contacts wait in lists until then, because Box2D
 * forbids changing bodies inside Step and a handler may do so. Fixtures lead back to their
 * collider through the user data pointer, which is null for bodies made without one.
 */
#include "platform/backends/box2d/PhysicsWorld2D.h"

#include <algorithm>
#include <cmath>

#include "platform/components/Camera.h"
#include "platform/core/GameObject.h"
#include "platform/backends/box2d/Collider2D.h"
#include "platform/backends/box2d/Rigidbody2D.h"

namespace horror {

// A quarter turn has z = w = 0.707, so atan2 gives 45 degrees and doubling gives 90. q and -q are
// the same rotation but yield angles a full turn apart.
float angleOf(Quat q) { return 2 * std::atan2(q.z, q.w); }
Quat rotationOf(float angle) { return Quat::fromAxisAngle({0, 0, 1}, angle); }

namespace {
// Holds references instead of pointers, since an earlier handler may destroy an object before this
// entry is delivered.
struct PendingContact {
  ObjectRef a, b;
  bool trigger = false;
};
Collider2D* colliderOf(b2Fixture* f) { return reinterpret_cast<Collider2D*>(f->GetUserData().pointer); }
}  // namespace

// Box2D reports begins inside Step, where bodies must not change; they are queued
// and delivered once the step is over.
class PhysicsWorld2D::Listener : public b2ContactListener {
 public:
  void BeginContact(b2Contact* contact) override {
    Collider2D* a = colliderOf(contact->GetFixtureA());
    Collider2D* b = colliderOf(contact->GetFixtureB());
    if (!a || !b) return;  // fluid particles and other bare bodies
    begun.push_back({a->gameObject().ref(), b->gameObject().ref(),
                     contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor()});
    begunContacts.push_back(contact);
  }
  // Box2D may free the contact after this call, so its pointer must leave the list. The entry in
  // `begun` stays: a pair that touches and parts within one step still gets its enter.
  void EndContact(b2Contact* contact) override {
    std::erase(begunContacts, contact);
  }
  std::vector<PendingContact> begun;
  std::vector<b2Contact*> begunContacts;
};

PhysicsWorld2D::PhysicsWorld2D() : world_(b2Vec2(kDefaultGravity.x, kDefaultGravity.y)), listener_(new Listener) {
  world_.SetContactListener(listener_.get());
}

// Members are destroyed in reverse order, so listener_ goes before world_, and the world must not
// keep a pointer to it.
PhysicsWorld2D::~PhysicsWorld2D() { world_.SetContactListener(nullptr); }

PhysicsWorld2D& PhysicsWorld2D::of(Engine& engine) {
  if (auto* w = engine.service<PhysicsWorld2D>()) return *w;
  auto w = std::make_shared<PhysicsWorld2D>();
  engine.provide<PhysicsWorld2D>(w);
  engine.addSystem(w);
  return *w;
}

Vec2 PhysicsWorld2D::gravity() const {
  b2Vec2 g = world_.GetGravity();
  return {g.x, g.y};
}

void PhysicsWorld2D::setGravity(Vec2 g) {
  b2Vec2 now(g.x, g.y);
  // Setting the same gravity again returns early; otherwise a caller doing so each frame would
  // keep all dynamic bodies awake.
  if (now == world_.GetGravity()) return;
  world_.SetGravity(now);
  // Box2D does not wake sleeping bodies for a new gravity; a tilted maze must roll.
  for (b2Body* b = world_.GetBodyList(); b; b = b->GetNext())
    if (b->GetType() == b2_dynamicBody) b->SetAwake(true);
}

void PhysicsWorld2D::add(Collider2D& c) {
  if (std::find(colliders_.begin(), colliders_.end(), &c) == colliders_.end()) colliders_.push_back(&c);
}
void PhysicsWorld2D::remove(Collider2D& c) { std::erase(colliders_, &c); }
void PhysicsWorld2D::add(Rigidbody2D& r) {
  if (std::find(bodies_.begin(), bodies_.end(), &r) == bodies_.end()) bodies_.push_back(&r);
}
void PhysicsWorld2D::remove(Rigidbody2D& r) { std::erase(bodies_, &r); }

Collider2D* PhysicsWorld2D::overlapPoint(Vec2 p) const {
  struct Query : b2QueryCallback {
    b2Vec2 point;
    Collider2D* best = nullptr;
    bool ReportFixture(b2Fixture* f) override {
      Collider2D* c = colliderOf(f);
      // The query reports fixtures by their bounding boxes, so TestPoint decides whether the shape
      // itself holds the point.
      if (c && f->GetBody()->IsEnabled() && f->TestPoint(point) && (!best || c->sequence() > best->sequence()))
        best = c;
      // Going on after a hit lets the highest sequence win, whatever order Box2D reports in.
      return true;
    }
  } q;
  q.point = b2Vec2(p.x, p.y);
  b2AABB box;
  box.lowerBound = q.point - b2Vec2(0.001f, 0.001f);
  box.upperBound = q.point + b2Vec2(0.001f, 0.001f);
  world_.QueryAABB(&q, box);
  return q.best;
}

void PhysicsWorld2D::explode(Vec2 at, float radius, float impulse) {
  // Also keeps the division by radius below away from zero.
  if (radius <= 0) return;
  b2Vec2 centre(at.x, at.y);
  for (b2Body* b = world_.GetBodyList(); b; b = b->GetNext()) {
    if (b->GetType() != b2_dynamicBody || !b->IsEnabled()) continue;
    b2Vec2 d = b->GetWorldCenter() - centre;
    float dist = d.Length();
    if (dist > radius) continue;
    b2Vec2 dir = dist > 1e-4f ? (1.0f / dist) * d : b2Vec2(0, 1);
    // With impulse 5 and radius 5, a body whose centre of mass is 2 away gets 5 * (1 - 0.4) = 3.
    // One exactly at the centre has no direction and is pushed up.
    b->ApplyLinearImpulse((impulse * (1 - dist / radius)) * dir, b->GetWorldCenter(), true);
  }
}

void PhysicsWorld2D::fixedStep(Engine&, double dt) {
  // The loops run over copies, so the lists may change while a component is being called.
  for (auto* c : std::vector(colliders_)) c->beforeStep();
  for (auto* r : std::vector(bodies_)) r->beforeStep();
  listener_->begun.clear();
  listener_->begunContacts.clear();
  world_.Step(static_cast<float>(dt), 8, 3);
  for (auto* r : std::vector(bodies_)) r->afterStep();

  // Pairs that touched before this step and still do.
  std::vector<PendingContact> stays;
  // Gathered in full before a handler runs, because a handler that destroys a body would also free
  // contacts in this list.
  for (b2Contact* c = world_.GetContactList(); c; c = c->GetNext()) {
    if (!c->IsTouching()) continue;
    if (std::find(listener_->begunContacts.begin(), listener_->begunContacts.end(), c) !=
        listener_->begunContacts.end())
      continue;
    Collider2D* a = colliderOf(c->GetFixtureA());
    Collider2D* b = colliderOf(c->GetFixtureB());
    if (!a || !b) continue;
    stays.push_back({a->gameObject().ref(), b->gameObject().ref(),
                     c->GetFixtureA()->IsSensor() || c->GetFixtureB()->IsSensor()});
  }
  auto begun = std::move(listener_->begun);
  listener_->begun.clear();
  listener_->begunContacts.clear();

  auto send = [](const PendingContact& p, bool enter) {
    auto one = [&](const ObjectRef& self, const ObjectRef& other) {
      GameObject* o = self.get();
      if (!o || o->destroyRequested() || !o->activeInHierarchy() || !other.get()) return;
      std::vector<Component*> list;
      // Copied first, so a handler that adds a component does not disturb the loop. Liveness is
      // asked again before each call, since an earlier handler may have switched a later component
      // off.
      for (auto& c : o->components()) list.push_back(c.get());
      Contact contact{Contact::Dimension::Two, p.trigger, other};
      for (auto* c : list) {
        if (!c->isLive()) continue;
        if (enter)
          c->onContactEnter(contact);
        else
          c->onContactStay(contact);
      }
    };
    one(p.a, p.b);
    one(p.b, p.a);
  };
  for (auto& p : begun) send(p, true);
  for (auto& p : stays) send(p, false);
}

GameObject* PhysicsWorld2D::pick(Engine& engine, Vec2 canvas) {
  Camera* cam = Camera::main(engine);
  if (!cam) return nullptr;
  Vec3 w = cam->screenToWorld(canvasToScreen(engine, canvas), 0);
  Collider2D* c = overlapPoint({w.x, w.y});
  return c ? &c->gameObject() : nullptr;
}

void PhysicsWorld2D::sceneUnloading(Engine&) {
  // A scene that bent gravity (tilt games) does not bend the next one.
  setGravity(kDefaultGravity);
}

}  // namespace horror
