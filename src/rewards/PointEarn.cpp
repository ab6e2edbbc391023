/*
 * Runs a mission's reward in two steps that share the counter `point_`. `EarnPoint` starts the
 * count-up routine and advances the stage; when the routine ends it unlocks the claim button, and
 * `SendPoint` then adds the counter to the score. Marks in the store, not members, decide whether
 * a step has already been awarded.
 */
#include "rewards/PointEarn.h"

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/components/ui/Button.h"
#include "platform/components/ui/Text.h"
#include "progress/GameManager.h"
#include "progress/SaveManager.h"

namespace horror {

void PointEarn::show() {
  if (pointText) pointText->text = std::to_string(point_) + "P";
}

Routine PointEarn::CountUp() {
  if (speed <= 0) {
    // A counter that cannot move would never reach the target and the claim would
    // stay locked for good: show the target at once instead.
    engine().log().write("PointEarn: speed must be above 0; the counter shows the target at once");
    point_ = targetPoint;
  }
  // The last step may overshoot: target 10 with speed 4 shows 4, 8, 12, and the assignment after
  // the loop brings the counter back to 10.
  while (point_ < targetPoint) {
    point_ += speed;
    show();
    co_await Wait::seconds(kStepSeconds);
  }
  point_ = targetPoint;
  show();
  if (claimPoint) claimPoint->interactable = true;
}

void PointEarn::EarnPoint() {
  // Started before the "EP" check, so a replayed scene still counts up and unlocks its claim
  // button although the stage does not advance again.
  startRoutine(CountUp());
  KeyValueStore& store = engine().store();
  const std::string scene = engine().activeSceneName();
  if (store.getString(scene) == "EP") return;
  if (!SaveManager::instance) {
    // Marking the scene without advancing would lose the stage for good.
    engine().log().write("PointEarn: no SaveManager; the stage is not advanced");
    return;
  }
  SaveManager::instance->currentStage += 1;
  store.setString(scene, "EP");
  store.setInt("QuizCount", store.getInt("QuizCount") + 1);
}

void PointEarn::SendPoint() {
  // Locked at once, because the claim takes whatever value the counter holds at the click.
  if (claimPoint) claimPoint->interactable = false;
  GameObject* holder = engine().find("GameManager");
  sm = holder ? holder->componentRef<SaveManager>() : ComponentRef<SaveManager>();
  gm = holder ? holder->componentRef<GameManager>() : ComponentRef<GameManager>();
  if (!sm || !gm) {
    engine().log().write("PointEarn: no GameManager object with SaveManager and GameManager; nothing claimed");
    return;
  }
  KeyValueStore& store = engine().store();
  // This key is built from the SaveManager's `currentScene`, whereas `EarnPoint` marks the
  // engine's active scene name.
  const std::string key = sm->currentScene + "Point";
  if (store.getString(key) == "earned") return;
  gm->score += point_;
  store.setString(key, "earned");
  store.setString("01.TitlePoint", "earned");
}

HORROR_COMPONENT(PointEarn) {
  t.field("pointText", &PointEarn::pointText)
      .field("targetPoint", &PointEarn::targetPoint)
      .field("speed", &PointEarn::speed)
      .field("claimPoint", &PointEarn::claimPoint)
      .op("EarnPoint", &PointEarn::EarnPoint)
      .op("SendPoint", &PointEarn::SendPoint);
}

}  // namespace horror
