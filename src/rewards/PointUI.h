// A score label: shows the run's score every frame as digits followed by "P",
// and optionally the total message "총 <score>P를 보유 중입니다.".
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace horror {

class Text;

class PointUI : public Component {
 public:
  ComponentRef<Text> pointText;
  ComponentRef<Text> totalPointText;  // optional

  int currentPoint() const { return currentPoint_; }
  void onUpdate() override;

 private:
  int currentPoint_ = 0;
};

}  // namespace horror
