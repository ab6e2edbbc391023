// A scene action: re-arms the router's isFirstGPS flag, so that the next briefing
// hands its mission scene to the story flowchart's "Target" again.
#pragma once

#include "platform/core/Component.h"

namespace horror {

class FirstGPS : public Component {
 public:
  void FirstGPSactive();
};

}  // namespace horror
