// Two hint bars and a hint text driven by one value, 0..1.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/components/ui/Image.h"
#include "platform/components/ui/Text.h"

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
