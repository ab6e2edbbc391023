#include "minigames/MakeWayBall.h"

#include "platform/core/GameObject.h"
#include "platform/core/Registry.h"

namespace horror {

void MakeWayBall::onContactEnter(const Contact& c) {
  GameObject* other = c.other.get();
  if (c.dimension != Contact::Dimension::Two || !other) return;
  // A ball whose MakeWay is gone (scene torn down) does nothing.
  if ((other->tag == "Wall" || other->tag == "Portal") && MW && MakeWay::instance == MW) MW->DestroyBall();
  if (other->tag == "Finish" && MakeWay::instance) MakeWay::instance->GameOver();
}

HORROR_COMPONENT(MakeWayBall) {}

}  // namespace horror
