/*
 * Maps touches to the scene for the touch games: touchToWorld turns a screen point into the world
 * point that shapeObjectAt then looks up.
 */
#include "minigames/TouchWorld.h"

#include "platform/components/Camera.h"
#include "platform/core/Engine.h"
#include "platform/backends/box2d/Collider2D.h"
#include "platform/backends/box2d/PhysicsWorld2D.h"

namespace horror {

Vec2 touchToWorld(Engine& engine, Vec2 screen) {
  Camera* cam = Camera::main(engine);
  if (!cam) return screen;  // no camera: screen and world coincide
  Vec3 w = cam->screenToWorld(screen, 0);
  return {w.x, w.y};
}

GameObject* shapeObjectAt(Engine& engine, Vec2 world) {
  PhysicsWorld2D* w = PhysicsWorld2D::find(engine);
  Collider2D* c = w ? w->overlapPoint(world) : nullptr;
  // Null stands both for an empty spot and for an engine without a 2D physics world.
  return c ? &c->gameObject() : nullptr;
}

}  // namespace horror
