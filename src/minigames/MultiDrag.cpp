/*
 * Moves the object by touch, holding the grip between frames in deltaX, deltaY and moveAllowed. A
 * touch beginning on its shape stores the grip offset, later moves go through the Rigidbody2D, and
 * an ending touch drops the grip and restores the position saved in onStart.
 */
#include "minigames/MultiDrag.h"

#include "minigames/TouchWorld.h"
#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/core/ScreenDump.h"
#include "platform/core/WorldTransform.h"

namespace horror {

void MultiDrag::onStart() {
  rb = gameObject().componentRef<Rigidbody2D>();
  Vec3 p = worldPosition(gameObject());
  startPos = {p.x, p.y};
}

void MultiDrag::onUpdate() {
  Engine& e = engine();
  GameObject& self = gameObject();
  for (const Touch& t : e.input().touches()) {
    Vec2 p = touchToWorld(e, t.position);
    bool onSelf = shapeObjectAt(e, p) == &self;
    Vec3 pos = worldPosition(self);
    if (t.phase == TouchPhase::Began) {
      if (onSelf) {
        // The offset keeps the gripped point under the finger: object at x 2 and touch at 2.5
        // store 0.5, so a move to 4.5 asks for 4.
        deltaX = p.x - pos.x;
        deltaY = p.y - pos.y;
        moveAllowed = true;
      }
    } else if (t.phase == TouchPhase::Moved) {
      if (onSelf && moveAllowed && rb) rb->MovePosition({p.x - deltaX, p.y - deltaY});
    } else if (t.phase == TouchPhase::Ended) {
      moveAllowed = false;
      setWorldPosition(self, Vec3{startPos.x, startPos.y, 0});
    }
  }
}

void MultiDrag::dump(DumpWriter& w) const { w.listen("drag: touch"); }

HORROR_COMPONENT(MultiDrag) {
  t.field("deltaX", &MultiDrag::deltaX)
      .field("deltaY", &MultiDrag::deltaY)
      .field("moveAllowed", &MultiDrag::moveAllowed)
      .field("startPos", &MultiDrag::startPos);
}

}  // namespace horror
