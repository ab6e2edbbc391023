/*
 * Sets the 2D world's gravity on every update, from the accelerometer's x and y while isGravity
 * holds and from the default otherwise, so the first update after GravityEnd restores normal
 * gravity.
 */
#include "minigames/PaperTilt.h"

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/core/ScreenDump.h"
#include "platform/backends/box2d/PhysicsWorld2D.h"

namespace horror {

void PaperTilt::onUpdate() {
  auto& world = PhysicsWorld2D::of(engine());
  Vec3 a = engine().accelerometer().acceleration();
  world.setGravity(isGravity ? Vec2{a.x, a.y} : PhysicsWorld2D::kDefaultGravity);
}

void PaperTilt::dump(DumpWriter& w) const {
  if (isGravity) w.listen("tilt: accelerometer");
}

HORROR_COMPONENT(PaperTilt) { t.field("isGravity", &PaperTilt::isGravity).op("GravityEnd", &PaperTilt::GravityEnd); }

}  // namespace horror
