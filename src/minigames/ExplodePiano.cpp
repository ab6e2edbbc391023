/*
 * Breaks the object's Explodable2D with its fragments parented to pt, then sets off the engine's
 * ExplosionForce2D if there is one.
 */
#include "minigames/ExplodePiano.h"

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/core/WorldTransform.h"
#include "platform/backends/box2d/Explodable2D.h"
#include "platform/backends/box2d/ExplosionForce2D.h"

namespace horror {

void ExplodePiano::PianoExplode() {
  auto* kit = gameObject().getComponent<Explodable2D>();
  if (!kit) {
    engine().log().write("ExplodePiano: no Explodable2D on " + gameObject().path());
    return;
  }
  // Taken before explode(), so the blast point does not depend on what breaking does to this
  // object.
  Vec3 at = worldPosition(gameObject());
  kit->setFragmentParent(pt);
  kit->explode();
  if (auto* force = ExplosionForce2D::find(engine())) force->doExplosion({at.x, at.y});
}

HORROR_COMPONENT(ExplodePiano) { t.field("pt", &ExplodePiano::pt).op("PianoExplode", &ExplodePiano::PianoExplode); }

}  // namespace horror
