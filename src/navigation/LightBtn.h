// The torch button of an AR view: toggles the camera torch and the button's look.
// `isOn` is the app's own record; the torch's actual state is never read back.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Registry.h"

namespace horror {

class LightBtn : public Component {
 public:
  bool isOn = false;
  std::vector<Asset> sprites;  // 0: the look while off, 1: while on

  void ToggleLight();
};

}  // namespace horror
