/*
 * Restores a stage's cleared state from the local store at start. StageCleared only writes the
 * record; the button and the flowchart take it up when onStart next runs.
 */
#include "minigames/SpellClear.h"

#include "platform/core/Engine.h"
#include "platform/components/flowchart/Flowchart.h"
#include "platform/components/ui/Button.h"
#include "platform/components/ui/Image.h"

namespace horror {

void SpellClear::onStart() {
  if (engine().store().getString(stageName) != "true") return;
  if (btn) {
    btn->interactable = false;
    // The button's picture is the Image beside it; Button::sprite follows for the dump.
    if (auto* img = btn->gameObject().getComponent<Image>()) img->sprite = sprite;
    btn->sprite = sprite;
  }
  // The button is already locked by now, so a missing flowchart costs only the variables.
  if (!fc) return;
  // Adds to the current value, so several cleared stages sharing a flowchart add up: from 0, two
  // of them give 2.
  fc->setIntegerVariable("Cleared", fc->getIntegerVariable("Cleared") + 1);
  if (!clearedVariable.empty()) fc->setBooleanVariable(clearedVariable, true);
}

void SpellClear::StageCleared() { engine().store().setString(stageName, "true"); }

HORROR_COMPONENT(SpellClear) {
  t.field("btn", &SpellClear::btn)
      .field("sprite", &SpellClear::sprite)
      .field("fc", &SpellClear::fc)
      .field("stageName", &SpellClear::stageName)
      .field("clearedVariable", &SpellClear::clearedVariable)
      .op("StageCleared", &SpellClear::StageCleared);
}

}  // namespace horror
