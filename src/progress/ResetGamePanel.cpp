/*
 * Runs a countdown routine each time the panel is enabled; onEnable() and onDisable() steer it
 * through isOn, which its outer loop tests.
 */
#include "progress/ResetGamePanel.h"

#include "platform/core/Registry.h"
#include "platform/components/ui/Button.h"
#include "platform/components/ui/Text.h"

namespace horror {

void ResetGamePanel::onEnable() {
  // Has to come before the routine starts, because Countdown() leaves at once when its outer loop
  // finds isOn false.
  isOn = true;
  startRoutine(Countdown());
}

void ResetGamePanel::onDisable() { isOn = false; }

Routine ResetGamePanel::Countdown() {
  int counter = kCountdown;
  if (btn) btn->interactable = false;
  while (isOn) {
    while (counter > 0) {
      if (btnText) btnText->text = "리셋 (" + std::to_string(counter) + ")";
      co_await Wait::seconds(1.0);
      --counter;
    }
    if (btnText) btnText->text = "리셋";
    if (btn) btn->interactable = true;
    co_await Wait::seconds(1.0);
  }
}

HORROR_COMPONENT(ResetGamePanel) {
  t.field("isOn", &ResetGamePanel::isOn).field("btn", &ResetGamePanel::btn).field("btnText", &ResetGamePanel::btnText);
}

}  // namespace horror
