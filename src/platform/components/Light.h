// A light of a 3D scene; renderers read its intensity (0 = off) and colour.
#pragma once

#include "platform/core/Component.h"
#include "platform/services/Math.h"

namespace horror {

class Light : public Component {
 public:
  float intensity = 1;
  Color color;
  float range = 10;  // metres
};

}  // namespace horror
