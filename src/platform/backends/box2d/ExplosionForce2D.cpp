/*
 * Passes the component's force and radius to the engine's 2D world, which applies the impulses.
 */
#include "platform/backends/box2d/ExplosionForce2D.h"

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/backends/box2d/PhysicsWorld2D.h"

namespace horror {

void ExplosionForce2D::doExplosion(Vec2 at) { PhysicsWorld2D::of(engine()).explode(at, radius, force); }

ExplosionForce2D* ExplosionForce2D::find(Engine& engine) {
  // An active root offers one candidate; if that one is not live, the search goes on with the next
  // root.
  for (auto* r : engine.roots())
    if (r->activeInHierarchy())
      if (auto* x = r->getComponentInChildren<ExplosionForce2D>(); x && x->isLive()) return x;
  return nullptr;
}

HORROR_COMPONENT(ExplosionForce2D) {
  t.field("force", &ExplosionForce2D::force).field("radius", &ExplosionForce2D::radius);
}

}  // namespace horror
