/*
 * Tracks a finger held on the eye and picks a flowchart block when another lands on the key. The
 * eye flags outlive the frame, so the two touches may begin at different times. isEyeShut is
 * published before the touches are read, so the flowchart sees a change one update later.
 */
#include "minigames/MultiTouch.h"

#include "minigames/TouchWorld.h"
#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/core/ScreenDump.h"

namespace horror {

void MultiTouch::onUpdate() {
  if (fc) fc->setBooleanVariable("isEyeShut", isEyeShut);
  Engine& e = engine();
  GameObject* eye = eyes.empty() ? nullptr : eyes[0].get();
  for (const Touch& t : e.input().touches()) {
    Vec2 p = touchToWorld(e, t.position);
    if (t.phase == TouchPhase::Ended) {
      leftEye = false;
      isEyeShut = false;
    } else if (t.phase == TouchPhase::Began) {
      GameObject* hit = shapeObjectAt(e, p);
      if (hit && hit == eye) {
        leftEye = true;
        isEyeShut = true;
      } else if (leftEye) {
        isEyeShut = true;
      }
      // Tested after the eye flags are updated, so an eye touch earlier in the same list already
      // counts.
      if (hit && hit == key.get() && fc) fc->executeBlock(isEyeShut ? "Click03_clear" : "Click03_fail");
    }
  }
}

void MultiTouch::dump(DumpWriter& w) const { w.listen("fingers: touch (hold one, touch another)"); }

HORROR_COMPONENT(MultiTouch) {
  t.field("fc", &MultiTouch::fc)
      .field("leftEye", &MultiTouch::leftEye)
      .field("isEyeShut", &MultiTouch::isEyeShut)
      .field("eyes", &MultiTouch::eyes)
      .field("key", &MultiTouch::key);
}

}  // namespace horror
