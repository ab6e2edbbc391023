/*
 * Runs a button's onClick actions and then its code listeners when it is clicked while live and
 * interactable, and writes its label to the screen dump.
 */
#include "platform/components/ui/Button.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/ScreenDump.h"
#include "platform/components/ui/Text.h"

namespace horror {

void Button::click() {
  if (!interactable || !isLive()) return;
  invokeAll(onClick, engine());
  // Looping over a copy lets a listener add or remove listeners without breaking the loop.
  auto copy = listeners_;
  for (auto& fn : copy) fn();
}

void Button::dump(DumpWriter& w) const {
  const Text* label = gameObject().getComponentInChildren<Text>();
  w.add("Button", label ? label->text : std::string(), interactable ? "" : "not interactable");
}

HORROR_COMPONENT(Button) {
  t.field("interactable", &Button::interactable)
      .field("onClick", &Button::onClick)
      .field("sprite", &Button::sprite)
      .op("Click", &Button::click);
}

}  // namespace horror
