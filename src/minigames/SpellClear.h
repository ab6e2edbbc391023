// Remembers a cleared spell stage across restarts: at start a stage stored as
// cleared ("true" under `stageName`) locks its button, shows the cleared look and
// raises the flowchart integer "Cleared" by 1 (every scene start, on top of the
// flowchart's own starting value).
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Registry.h"

namespace horror {

class Button;
class Flowchart;

class SpellClear : public Component {
 public:
  ComponentRef<Button> btn;
  Asset sprite;  // the button's cleared look
  ComponentRef<Flowchart> fc;
  std::string stageName;  // local store key of the stage's record

  void StageCleared();
  void onStart() override;
};

}  // namespace horror
