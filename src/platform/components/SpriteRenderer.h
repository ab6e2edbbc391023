// A picture placed in the world (2D scenes), tinted by `color`.
#pragma once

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
};

}  // namespace horror
