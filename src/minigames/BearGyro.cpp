#include "minigames/BearGyro.h"

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/core/ScreenDump.h"

namespace horror {

void BearGyro::onUpdate() {
  // Upright, gravity points to the phone's bottom edge: y is -1 (the accelerometer's
  // convention, docs/desktop.md). In double precision, so a reading of exactly
  // -0.9f (just short of -0.9) does not count.
  double y = engine().accelerometer().acceleration().y;
  if (y < -0.9 && !isGame) {
    isGame = true;
    if (fc) fc->executeBlock("GyroComplete");
  }
}

void BearGyro::dump(DumpWriter& w) const {
  if (!isGame) w.listen("hold upright: accelerometer");
}

HORROR_COMPONENT(BearGyro) { t.field("fc", &BearGyro::fc).field("isGame", &BearGyro::isGame); }

}  // namespace horror
