// Moves the dialogue on from code or a binding: NextLine() advances the dialogue
// box on this object, or the scene's live one. Scenes place one on an object named "SD".
#pragma once

#include "platform/core/Component.h"

namespace horror {

class DialogInput : public Component {
 public:
  void NextLine();
};

}  // namespace horror
