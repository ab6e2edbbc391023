#include "minigames/BearGyro.h"

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"

namespace horror {

void BearGyro::onUpdate() {
  // In double precision, so a reading of exactly 0.9f (just below 0.9) does not count.
  double y = engine().accelerometer().acceleration().y;
  if (y > 0.9 && !isGame) {
    isGame = true;
    if (fc) fc->executeBlock("GyroComplete");
  }
}

HORROR_COMPONENT(BearGyro) { t.field("fc", &BearGyro::fc).field("isGame", &BearGyro::isGame); }

}  // namespace horror
