// A button: a tap on it (or a click) runs its on-click bindings and listeners
// while it is interactable.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Binding.h"
#include "platform/core/Component.h"

namespace horror {

class Button : public Component {
 public:
  bool interactable = true;
  Bindings onClick;
  Asset sprite;

  // Listeners added in code, run after the scene's bindings.
  void addListener(std::function<void()> fn) { listeners_.push_back(std::move(fn)); }
  void clearListeners() { listeners_.clear(); }
  // What a tap does; ignored while not interactable or not live.
  void click();

  void onTap() override { click(); }
  bool acceptsTap() const override { return true; }
  bool blocksTap() const override { return true; }
  void dump(DumpWriter& w) const override;

 private:
  std::vector<std::function<void()>> listeners_;
};

}  // namespace horror
