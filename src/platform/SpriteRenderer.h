// A picture placed in the world (2D scenes), tinted by `color`.
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Registry.h"

namespace horror {

class SpriteRenderer : public Component {
 public:
  Asset sprite;
  Color color;
  Vec2 size{1, 1};  // world units
  int sortingOrder = 0;
};

}  // namespace horror
