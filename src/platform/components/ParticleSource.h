// Something that shows many small round particles in the 2D world (a fluid pour).
// Renderers read it without knowing the physics behind it.
#pragma once

#include <vector>

#include "platform/services/Math.h"

namespace horror {

class ParticleSource {
 public:
  virtual ~ParticleSource() = default;
  virtual std::vector<Vec2> particlePositions() const = 0;  // world units
  virtual float drawnRadius() const = 0;                  // world units
  virtual Color drawnColor() const = 0;
};

}  // namespace horror
