#include "progress/ResetGame.h"

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/services/NetworkState.h"

namespace horror {

void ResetGame::ClickCheck() {
  // Stopping at INT32_MAX avoids signed overflow, which is undefined, and keeps the count at or
  // above kTaps once it is there.
  if (clickCount < INT32_MAX) ++clickCount;
  if (clickCount >= kTaps)
    if (GameObject* p = resetPanel.get()) p->setActive(true);
}

void ResetGame::GameResetting() {
  engine().store().deleteAll();
  // The team's reports still to go out are not the run's: they stay and leave later.
  if (NetworkState* net = engine().service<NetworkState>()) net->storeWiped();
  // The deletion must reach the disk before the app goes.
  engine().store().flush();
  engine().log().write("local data reset");
  engine().quit();
}

HORROR_COMPONENT(ResetGame) {
  t.field("clickCount", &ResetGame::clickCount)
      .field("resetPanel", &ResetGame::resetPanel)
      .op("ClickCheck", &ResetGame::ClickCheck)
      .op("GameResetting", &ResetGame::GameResetting);
}

}  // namespace horror
