/*
 * Keeps the list of enabled colliders, answers ray queries against it and reports contacts at
 * every fixed step. Colliders join and leave through add() and remove(). A step first finds all
 * overlapping pairs, compares them with the pairs of the step before to tell enter from stay, and
 * only then calls the components of both objects.
 */
#include "platform/backends/physics3d/PhysicsWorld3D.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/components/Camera.h"
#include "platform/backends/physics3d/Collider3D.h"

namespace horror {

PhysicsWorld3D& PhysicsWorld3D::of(Engine& engine) {
  // The first caller creates the world and registers it both as a service, for later lookups, and
  // as a system.
  if (auto* w = engine.service<PhysicsWorld3D>()) return *w;
  auto w = std::make_shared<PhysicsWorld3D>();
  engine.provide<PhysicsWorld3D>(w);
  engine.addSystem(w);
  return *w;
}

void PhysicsWorld3D::add(Collider3D& c) {
  // A collider listed twice would have its pairs tested and reported twice.
  if (std::find(colliders_.begin(), colliders_.end(), &c) == colliders_.end()) colliders_.push_back(&c);
}

void PhysicsWorld3D::remove(Collider3D& c) {
  std::erase(colliders_, &c);
  // Forgetting its pairs drops pointers to the leaving collider and makes a later overlap, after
  // it is enabled again, count as an enter.
  std::erase_if(touching_, [&](auto& p) { return p.first == &c || p.second == &c; });
}

std::optional<PhysicsWorld3D::Hit> PhysicsWorld3D::raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                                           const GameObject* except) const {
  std::optional<Hit> best;
  for (auto* c : colliders_) {
    if (!c->isLive() || c->gameObject().destroyRequested() || &c->gameObject() == except) continue;
    auto d = rayDistance(c->worldShape(), origin, direction);
    // The strict comparison keeps the collider added earlier when two are equally near.
    if (d && *d <= maxDistance && (!best || *d < best->distance)) best = Hit{c, *d, origin + direction * *d};
  }
  return best;
}

GameObject* PhysicsWorld3D::pick(Engine& engine, Vec2 canvas) {
  Camera* cam = Camera::main(engine);
  if (!cam) return nullptr;
  Ray ray = cam->screenRay(canvasToScreen(engine, canvas));
  // The escape room's camera carries a long box (what it looks at); a tap is not on it.
  auto hit = raycast(ray.origin, ray.direction, cam->farClipPlane - cam->nearClipPlane, &cam->gameObject());
  return hit ? &hit->collider->gameObject() : nullptr;
}

void PhysicsWorld3D::fixedStep(Engine&, double) {
  struct Event {
    ObjectRef a, b;
    bool trigger, enter;
  };
  // Callbacks may enable or disable colliders, which changes colliders_, so events are collected
  // here and delivered after the loops.
  std::vector<Event> events;
  std::set<std::pair<const Collider3D*, const Collider3D*>> now;
  std::vector<Shape3D> shapes;
  std::vector<bool> moving;
  // Shapes and moving flags are taken once per collider and share its index in colliders_.
  for (auto* c : colliders_) {
    shapes.push_back(c->worldShape());
    moving.push_back(c->moving() && !c->gameObject().destroyRequested());
  }
  for (std::size_t i = 0; i < colliders_.size(); ++i)
    for (std::size_t j = i + 1; j < colliders_.size(); ++j) {
      Collider3D* a = colliders_[i];
      Collider3D* b = colliders_[j];
      if (!(moving[i] || moving[j]) || &a->gameObject() == &b->gameObject()) continue;
      if (a->gameObject().destroyRequested() || b->gameObject().destroyRequested()) continue;
      if (!overlaps(shapes[i], shapes[j])) continue;
      // Ordered by address, so a pair has the same key whichever collider comes first in the list.
      auto key = a < b ? std::pair<const Collider3D*, const Collider3D*>{a, b} : std::pair{b, a};
      now.insert(key);
      events.push_back({a->gameObject().ref(), b->gameObject().ref(), a->isTrigger || b->isTrigger,
                        touching_.count(key) == 0});
    }
  // Replaced before delivery, so a remove() made by a callback acts on the new set.
  touching_ = std::move(now);
  for (auto& e : events) {
    auto one = [&](const ObjectRef& self, const ObjectRef& other) {
      GameObject* o = self.get();
      // An earlier callback may have destroyed or deactivated an object, so this is checked again
      // for each delivery.
      if (!o || !o->activeInHierarchy() || !other.get()) return;
      std::vector<Component*> list;
      // A copy of the pointers, so a callback that adds a component does not disturb the loop.
      for (auto& c : o->components()) list.push_back(c.get());
      Contact contact{Contact::Dimension::Three, e.trigger, other};
      for (auto* c : list) {
        if (!c->isLive()) continue;
        if (e.enter)
          c->onContactEnter(contact);
        else
          c->onContactStay(contact);
      }
    };
    one(e.a, e.b);
    one(e.b, e.a);
  }
}

}  // namespace horror
