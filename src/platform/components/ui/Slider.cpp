/*
 * Keeps a slider's value within its range when set through setValue, and runs the bindings with
 * the clamped value.
 */
#include "platform/components/ui/Slider.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/Engine.h"
#include "platform/core/ScreenDump.h"

namespace horror {

void Slider::setValue(float v) {
  v = std::clamp(v, minValue, maxValue);
  // Compared after clamping: at value 1 in 0..1, setValue(5) clamps to 1 and runs nothing.
  // std::clamp requires minValue not above maxValue.
  if (v == value) return;
  value = v;
  invokeAll(onValueChanged, engine(), Arg{value});
}

void Slider::dump(DumpWriter& w) const {
  char buf[48];
  std::snprintf(buf, sizeof buf, "value=%.2f", value);
  w.add("Slider", "", buf);
}

HORROR_COMPONENT(Slider) {
  t.field("value", &Slider::value)
      .field("minValue", &Slider::minValue)
      .field("maxValue", &Slider::maxValue)
      .field("interactable", &Slider::interactable)
      .field("onValueChanged", &Slider::onValueChanged)
      .op("SetValue", &Slider::SetValue);
}

}  // namespace horror
