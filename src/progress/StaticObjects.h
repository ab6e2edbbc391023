// Keeps its object (a root of the scene) alive across scene loads: the game-manager
// object and the router's object carry the run from scene to scene.
#pragma once

#include "platform/core/Component.h"

namespace horror {

class StaticObjects : public Component {
 public:
  void onCreate() override;
};

}  // namespace horror
