// Two hint bars and a hint text driven by one value, 0..1.
#pragma once

#include <vector>

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace horror {

class FinalHint : public Component {
 public:
  float fillAmount = 0;
  std::vector<ComponentRef<Image>> hintBars;  // the first two are driven
  ComponentRef<Text> hintText;

  void FillChange(float f) { fillAmount = f; }
  void onUpdate() override;
};

}  // namespace horror
