// The reset confirmation panel (this component sits on the panel object). Each
// time the panel is shown the reset button is made unusable and its label counts
// down "리셋 (5)" ... "리셋 (1)", one step a second; after 5 s the label reads
// "리셋" and the button is usable, set again every second while the panel stays.
// Hiding the panel stops the countdown; showing it again starts over at 5.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace horror {

class Button;
class Text;

class ResetGamePanel : public Component {
 public:
  static constexpr int kCountdown = 5;  // seconds
  bool isOn = false;
  ComponentRef<Button> btn;
  ComponentRef<Text> btnText;

  void onEnable() override;
  void onDisable() override;

 private:
  Routine Countdown();
};

}  // namespace horror
