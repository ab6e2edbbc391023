// Placement of an object: position, rotation and scale relative to its parent,
// and, for user-interface controls, a rectangle on the 720 x 1280 reference canvas.
#pragma once

#include "platform/services/Math.h"

namespace horror {

struct Transform {
  Vec3 position;     // local position
  Quat rotation;     // local rotation
  Vec3 scale{1, 1, 1};
  Rect rect;         // canvas rectangle of a control; empty for world objects
};

}  // namespace horror
