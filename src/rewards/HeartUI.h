// The hearts display: three hearts shown by the run's lives every frame, and the
// failure that costs a life and 10 points. At zero lives the players leave for
// the roulette scene, where lives can be won back.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace horror {

class HeartUI : public Component {
 public:
  static constexpr const char* kRouletteScene = "00.Roulette";
  static constexpr int kFailurePenalty = 10;  // points taken by one failure

  std::vector<ObjectRef> hearts;  // first, second, third heart

  // One failure: score -10, life -1; at 0 lives (or below) the run is dead and the
  // roulette scene loads. The dead flag is not consulted: a failure at 0 lives
  // costs points again and returns to the roulette again.
  void Damage();

  void onUpdate() override;
};

}  // namespace horror
