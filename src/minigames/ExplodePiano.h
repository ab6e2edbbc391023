// The piano that the story breaks: fragments below `pt`, then an explosion at
// the piano's position.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace horror {

class ExplodePiano : public Component {
 public:
  ObjectRef pt;

  void PianoExplode();
};

}  // namespace horror
