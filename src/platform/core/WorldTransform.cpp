/*
 * Converts between an object's own space and the world by recursing up the parents. An object
 * without a parent ends the chain, its local values being world values. setWorldPosition goes the
 * other way and undoes the parent's accumulated translation, rotation and scale in that order.
 */
#include "platform/core/WorldTransform.h"

#include "platform/core/GameObject.h"

namespace horror {

namespace {
Vec3 mul(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
Vec3 div(Vec3 a, Vec3 b) {
  auto safe = [](float n, float d) { return d == 0 ? 0.0f : n / d; };
  return {safe(a.x, b.x), safe(a.y, b.y), safe(a.z, b.z)};
}
}  // namespace

Vec3 localToWorld(const GameObject& o, Vec3 local) {
  Vec3 p = o.transform.position + o.transform.rotation.rotate(mul(o.transform.scale, local));
  return o.parent() ? localToWorld(*o.parent(), p) : p;
}

Vec3 worldPosition(const GameObject& o) {
  return o.parent() ? localToWorld(*o.parent(), o.transform.position) : o.transform.position;
}

Quat worldRotation(const GameObject& o) {
  return o.parent() ? worldRotation(*o.parent()) * o.transform.rotation : o.transform.rotation;
}

Vec3 worldScale(const GameObject& o) {
  return o.parent() ? mul(worldScale(*o.parent()), o.transform.scale) : o.transform.scale;
}

void setWorldPosition(GameObject& o, Vec3 world) {
  if (!o.parent()) {
    o.transform.position = world;
    return;
  }
  const GameObject& p = *o.parent();
  // With an unrotated parent at x = 1 of scale 2, world x = 5 leaves 4 and gives local x = 2; an
  // axis of scale 0 gives 0.
  Vec3 rel = worldRotation(p).conjugate().rotate(world - worldPosition(p));
  o.transform.position = div(rel, worldScale(p));
}

}  // namespace horror
