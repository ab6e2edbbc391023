/*
 * Holds an on/off state and reports each change made through setIsOn() to the onValueChanged
 * handlers first, then to the listeners.
 */
#include "platform/ui/Toggle.h"

#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/ScreenDump.h"
#include "platform/ui/Text.h"

namespace horror {

void Toggle::setIsOn(bool on) {
  if (on == isOn) return;
  isOn = on;
  invokeAll(onValueChanged, engine(), Arg{isOn});
  // Loops over a copy, so a listener that changes the list does not invalidate the iteration.
  auto copy = listeners_;
  for (auto& fn : copy) fn(isOn);
}

void Toggle::dump(DumpWriter& w) const {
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
