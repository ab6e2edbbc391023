// World placement of objects: each object's transform is relative to its parent;
// these compose the chain (scale per axis, then rotation, then translation).
#pragma once

#include "platform/services/Math.h"

namespace horror {

class GameObject;

Vec3 worldPosition(const GameObject& o);
Quat worldRotation(const GameObject& o);
Vec3 worldScale(const GameObject& o);  // per-axis product along the chain (no shear)
// Sets the local position so that the object ends at `world`.
void setWorldPosition(GameObject& o, Vec3 world);
// The point `local` of the object's own space, in world space.
Vec3 localToWorld(const GameObject& o, Vec3 local);

}  // namespace horror
