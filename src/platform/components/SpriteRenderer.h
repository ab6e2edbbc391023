// A picture placed in the world (2D scenes), tinted by `color`.
#pragma once

#include <array>

#include "platform/core/Component.h"
#include "platform/services/Math.h"
#include "platform/core/Registry.h"

namespace horror {

class SpriteRenderer : public Component {
 public:
  Asset sprite;
  Color color;
  Vec2 size{1, 1};  // world units
  int sortingOrder = 0;

  // The picture's corners in the world: `size` centred on the object, through its
  // scale, rotation and position.
  std::array<Vec3, 4> worldCorners() const;
  // A drawn sprite in view: its name and its rectangle on the screen.
  void dump(DumpWriter& w) const override;
};

}  // namespace horror
