/*
 * Runs a stop-and-go game on the accelerometer. GameStart starts two routines: Sampling stores a
 * reference reading at intervals, and Game steps through countdown, warning, watched and free
 * phases. onUpdate compares the current reading with the stored one each frame and leaves the
 * verdict in isFast, which Game reads only in the watched phase. isGameOver, set by GameEnded or
 * by Game after a player is caught, stops the Game routine and makes onUpdate start Noise_On each
 * frame.
 */
#include "minigames/MugoonghwaManager.h"

#include "minigames/TypedText.h"
#include "platform/components/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/core/ScreenDump.h"
#include "platform/components/flowchart/Flowchart.h"
#include "platform/components/ui/Text.h"
#include "progress/SaveManager.h"

namespace horror {

void MugoonghwaManager::onStart() {
  if (!des) return;
  if (SaveManager::instance)
    des->text = fillPlaceholder(des->text, SaveManager::instance->endTag3);
  else
    engine().log().write("MugoonghwaManager: no course loaded, description left as it is");
}

void MugoonghwaManager::GameStart() {
  startRoutine(Sampling());
  if (GameOver) GameOver->setActive(false);
  // Cleared before Game starts, because that routine returns as soon as it sees the flag set.
  isGameOver = false;
  playing_ = true;
  startRoutine(Game());
}

void MugoonghwaManager::GameEnded() {
  playing_ = false;
  noise(false);
  crying(false);
  isGameOver = true;
  if (fc) fc->setBooleanVariable("isGameEnd", true);
}

void MugoonghwaManager::onUpdate() {
  if (isGameOver) execute("Noise_On");
  Vec3 a = engine().accelerometer().acceleration();
  x = a.x, y = a.y, z = a.z;
  // The sum of the components, not the vector's length: opposite changes cancel.
  speed = (z + (x + y)) - ((lastX + lastY) + lastZ);
  if (testText) testText->text = "c: " + shortFloat(speed);
  const double moved = speed;
  // Tested on both sides, since speed is signed; a change of exactly the threshold does not count
  // as fast.
  isFast = moved > kThreshold || moved < -kThreshold;
}

// Sole writer of the reference reading, so speed is the change since the last sample, not since
// the last frame.
Routine MugoonghwaManager::Sampling() {
  while (true) {
    Vec3 a = engine().accelerometer().acceleration();
    lastX = a.x, lastY = a.y, lastZ = a.z;
    co_await Wait::seconds(kSampleInterval);
  }
}

Routine MugoonghwaManager::Game() {
  noise(true);
  crying(false);
  for (const char* count : {"3", "2", "1"}) {
    show(count);
    co_await Wait::seconds(1.0);
  }
  show("시작");
  noise(true);
  crying(false);
  co_await Wait::seconds(1.0);
  while (true) {
    // GameEnded does not stop this routine; the flag is noticed here or in the watched loop, so a
    // running wait finishes first.
    if (isGameOver) {
      noise(false);
      crying(false);
      co_return;
    }
    show("<color=red><b>조심하세요!</b></color>");
    noise(true);
    crying(true);
    co_await Wait::seconds(4.0);

    int length = 0;
    if (_time.empty())
      engine().log().write("MugoonghwaManager: no no-move lengths set");
    else
      length = _time[engine().random().range(0, static_cast<int>(_time.size()))];
    TargetTime = engine().clock().time() + length;
    // With a length of 0 TargetTime equals the current time, and <= still lets one check for
    // movement through.
    while (engine().clock().time() <= TargetTime) {
      execute("Noise_Fade");
      show("움직이면 안됩니다!");
      noise(false);
      if (isGameOver) co_return;
      if (isFast) {
        execute("Noise_Off");
        show("거기 있었구나?");
        noise(false);
        crying(false);
        co_await Wait::seconds(5.0);
        // Set only after the five-second wait, so the caught message stands before onUpdate reacts
        // to the end of the game.
        isGameOver = true;
        co_return;
      }
      co_await Wait::seconds(kPollInterval);
    }

    execute("Noise_On");
    show("이제 움직이셔도 됩니다");
    noise(true);
    crying(false);
    // The upper end is excluded, as in the pick from _time, so the free phase lasts 4 or 5
    // seconds.
    co_await Wait::seconds(engine().random().range(4, 6));
  }
}

void MugoonghwaManager::show(const char* text) {
  if (GameText) GameText->text = text;
}
void MugoonghwaManager::noise(bool play) {
  if (_noise) play ? _noise->Play() : _noise->Stop();
}
void MugoonghwaManager::crying(bool play) {
  if (_crying) play ? _crying->Play() : _crying->Stop();
}
void MugoonghwaManager::execute(const char* block) {
  if (fc) fc->executeBlock(block);
}

void MugoonghwaManager::dump(DumpWriter& w) const {
  if (playing_) w.listen("stop and go: accelerometer (keep still while watched)");
}

HORROR_COMPONENT(MugoonghwaManager) {
  t.field("testText", &MugoonghwaManager::testText)
      .field("GameText", &MugoonghwaManager::GameText)
      .field("_time", &MugoonghwaManager::_time)
      .field("fc", &MugoonghwaManager::fc)
      .field("GameOver", &MugoonghwaManager::GameOver)
      .field("_noise", &MugoonghwaManager::_noise)
      .field("_crying", &MugoonghwaManager::_crying)
      .field("des", &MugoonghwaManager::des)
      .field("speed", &MugoonghwaManager::speed)
      .field("isFast", &MugoonghwaManager::isFast)
      .field("isGameOver", &MugoonghwaManager::isGameOver)
      .op("GameStart", &MugoonghwaManager::GameStart)
      .op("GameEnded", &MugoonghwaManager::GameEnded);
}

}  // namespace horror
