/*
 * Changes a toggle's state and passes it to the scene's bindings, then to listeners added in code.
 */
#include "platform/components/ui/Toggle.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/ScreenDump.h"
#include "platform/components/ui/Text.h"

namespace horror {

void Toggle::setIsOn(bool on) {
  if (on == isOn) return;
  // Stored before the calls, so a handler that sets the same state again returns at once instead
  // of recursing.
  isOn = on;
  invokeAll(onValueChanged, engine(), Arg{isOn});
  auto copy = listeners_;
  for (auto& fn : copy) fn(isOn);
}

void Toggle::dump(DumpWriter& w) const {
  // The toggle has no text of its own; without a Text it dumps an empty label.
  const Text* label = gameObject().getComponentInChildren<Text>();
  std::string state = isOn ? "on" : "off";
  if (!interactable) state += " not interactable";
  w.add("Toggle", label ? label->text : std::string(), state);
}

HORROR_COMPONENT(Toggle) {
  t.field("isOn", &Toggle::isOn)
      .field("interactable", &Toggle::interactable)
      .field("onValueChanged", &Toggle::onValueChanged)
      .op("SetIsOn", &Toggle::SetIsOn);
}

}  // namespace horror
