// The hidden reset on the title: ClickCheck() counts taps on a title control and
// shows the confirmation panel from the fifth tap on (the count never falls);
// GameResetting() deletes every local key and quits the app.
#pragma once

#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace horror {

class ResetGame : public Component {
 public:
  static constexpr std::int32_t kTaps = 5;
  std::int32_t clickCount = 0;
  ObjectRef resetPanel;

  void ClickCheck();
  void GameResetting();
};

}  // namespace horror
