// Dragging an object (with a Rigidbody2D and a 2D shape) with a finger; any
// finger lifting sends it back to where it started.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/services/Math.h"
#include "platform/backends/box2d/Rigidbody2D.h"

namespace horror {

class MultiDrag : public Component {
 public:
  float deltaX = 0, deltaY = 0;  // world units, finger to object
  ComponentRef<Rigidbody2D> rb;
  bool moveAllowed = false;
  Vec2 startPos;

  void dump(DumpWriter& w) const override;  // what it listens to
  void onStart() override;
  void onUpdate() override;
};

}  // namespace horror
