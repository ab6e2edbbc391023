// The maze's ball: a wall or a portal sends it back to the start, the finish ends
// the game.
#pragma once

#include "minigames/MakeWay.h"
#include "platform/core/Component.h"

namespace horror {

class MakeWayBall : public Component {
 public:
  MakeWay* MW = nullptr;  // taken from MakeWay::instance when the ball is made

  void onCreate() override { MW = MakeWay::instance; }
  void onContactEnter(const Contact& c) override;
};

}  // namespace horror
