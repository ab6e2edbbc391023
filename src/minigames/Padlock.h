// The four-digit number lock of the escape room. The combination is a scene
// setting; its default, 3-8-1-5, is the one the test room's clues spell out (the
// left wall's maze path reads 3 and 8, the torn paper on the right shows 1 5).
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/components/flowchart/Flowchart.h"

namespace horror {

class Padlock : public Component {
 public:
  std::vector<int> numbers{0, 0, 0, 0};  // digits entered so far; 0 = an empty slot
  ComponentRef<Flowchart> fc;
  std::vector<int> combination{3, 8, 1, 5};

  void AddNumbers(int digit);
  void ClearNumbers();

  void onCreate() override;
};

}  // namespace horror
