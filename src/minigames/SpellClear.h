// Remembers a cleared spell stage across restarts: at start a stage stored as
// cleared ("true" under `stageName`) locks its button, shows the cleared look and
// raises the flowchart integer "Cleared" by 1 (every scene start, on top of the
// flowchart's own starting value), and sets the flowchart boolean `clearedVariable`
// (when named) so that the stage's own clear block, reached again with the pager,
// does not count it a second time.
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
  std::string clearedVariable;  // flowchart boolean the stage's clear block tests ("" for none)

  void StageCleared();
  void onStart() override;
};

}  // namespace horror
