/*
 * Swaps an intact object for its prepared fragments, once, keeping each moved fragment's place and
 * turn in the world.
 */
#include "platform/backends/box2d/Explodable2D.h"

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/core/WorldTransform.h"

namespace horror {

bool Explodable2D::explode() {
  if (broken_ || !isLive()) return false;
  broken_ = true;
  Engine& e = engine();
  GameObject* parent = fragmentParent.get();
  for (auto& ref : fragments) {
    GameObject* f = ref.get();
    if (!f) continue;
    // The world pose is read before reparenting, because the same local values mean another place
    // below a new parent.
    Vec3 at = worldPosition(*f);
    Quat turn = worldRotation(*f);
    if (!e.reparent(*f, parent)) {
      e.log().write("Explodable2D: fragment " + f->path() + " cannot move below its parent");
      continue;
    }
    setWorldPosition(*f, at);
    // Takes the parent's turn out: a world angle of 30 degrees below a parent at 10 is stored as
    // 20.
    f->transform.rotation = (parent ? worldRotation(*parent).conjugate() : Quat{}) * turn;
    f->setActive(true);
  }
  gameObject().destroy();
  return true;
}

HORROR_COMPONENT(Explodable2D) {
  t.field("fragments", &Explodable2D::fragments)
      .field("fragmentParent", &Explodable2D::fragmentParent)
      .op("Explode", &Explodable2D::Explode);
}

}  // namespace horror
