// A slider between minValue and maxValue (0..1 by default).
#pragma once

#include "platform/core/Binding.h"
#include "platform/core/Component.h"

namespace horror {

class Slider : public Component {
 public:
  float value = 0;
  float minValue = 0;
  float maxValue = 1;
  bool interactable = true;
  Bindings onValueChanged;

  // Clamped to [minValue, maxValue]; notifies when the value changed.
  void setValue(float v);
  void SetValue(float v) { setValue(v); }
  // Position of the handle, 0..1.
  float normalized() const { return maxValue > minValue ? (value - minValue) / (maxValue - minValue) : 0; }

  bool blocksTap() const override { return true; }
  void dump(DumpWriter& w) const override;
};

}  // namespace horror
