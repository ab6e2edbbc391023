// An on/off toggle; a tap flips it and runs the on-change bindings with the new state.
#pragma once

#include <functional>
#include <vector>

#include "platform/core/Binding.h"
#include "platform/core/Component.h"

namespace horror {

class Toggle : public Component {
 public:
  bool isOn = false;
  bool interactable = true;
  Bindings onValueChanged;

  void setIsOn(bool on);
  void addListener(std::function<void(bool)> fn) { listeners_.push_back(std::move(fn)); }
  void SetIsOn(bool on) { setIsOn(on); }

  void onTap() override {
    if (interactable) setIsOn(!isOn);
  }
  bool acceptsTap() const override { return true; }
  bool blocksTap() const override { return true; }
  void dump(DumpWriter& w) const override;

 private:
  std::vector<std::function<void(bool)>> listeners_;
};

}  // namespace horror
