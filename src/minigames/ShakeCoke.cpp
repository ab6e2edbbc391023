/*
 * Waits for one strong shake and then runs the pouring and the completion. onStart spawns w2d3 and
 * prepares the squared threshold that onUpdate compares with. The flags isGame1 and isGameOver let
 * each stage run once.
 */
#include "minigames/ShakeCoke.h"

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/core/ScreenDump.h"

namespace horror {

void ShakeCoke::onStart() {
  if (w2d3) {
    w2d3->Restore();
    w2d3->Spawn();
  }
  sqrShakeDetectionThreshold = shakeDetectionThreshold * shakeDetectionThreshold;
}

void ShakeCoke::onUpdate() {
  // Squared lengths are compared, which avoids a square root: a threshold of 3.6 becomes 12.96.
  float a = engine().accelerometer().acceleration().sqrMagnitude();
  double t = engine().clock().unscaledTime();
  bool shake = a >= sqrShakeDetectionThreshold && t >= minShakeInterval;
  if (shake && !isGame1) {
    isGame1 = true;
    if (w2d) w2d->Spawn();
  }
  // isGame1 was set just above, so a first shake passes both tests in the same update and spawns
  // w2d and w2d2 together.
  if (shake && isGame1 && !isGameOver) {
    isGameOver = true;
    if (fc) fc->executeBlock("ShakeComplete02");
    if (w2d2) w2d2->Spawn();
    if (w2d3) w2d3->SetLifetime(3);
  }
}

void ShakeCoke::dump(DumpWriter& w) const {
  if (!isGameOver) w.listen("shake: accelerometer");
}

HORROR_COMPONENT(ShakeCoke) {
  t.field("shakeDetectionThreshold", &ShakeCoke::shakeDetectionThreshold)
      .field("minShakeInterval", &ShakeCoke::minShakeInterval)
      .field("fc", &ShakeCoke::fc)
      .field("isGame1", &ShakeCoke::isGame1)
      .field("isGameOver", &ShakeCoke::isGameOver)
      .field("w2d", &ShakeCoke::w2d)
      .field("w2d2", &ShakeCoke::w2d2)
      .field("w2d3", &ShakeCoke::w2d3);
}

}  // namespace horror
