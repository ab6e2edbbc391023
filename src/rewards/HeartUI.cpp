/*
 * Mirrors the run's lives onto the heart objects every frame and books the failures that reduce
 * them. The two paths meet only in the shared GameManager: `Damage` changes `life` there, and a
 * later `onUpdate` redraws the hearts from it.
 */
#include "rewards/HeartUI.h"

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "progress/GameManager.h"
#include "progress/SceneMgr.h"

namespace horror {

void HeartUI::onUpdate() {
  if (!GameManager::instance) return;
  const int life = GameManager::instance->life;
  // Values outside 0..3 come from no normal play: the hearts stay as they were.
  if (life < 0 || life > GameManager::kMaxLife) return;
  // Heart i is shown while i < life: life 2 shows hearts 0 and 1 and hides 2.
  for (std::size_t i = 0; i < hearts.size() && i < static_cast<std::size_t>(GameManager::kMaxLife); ++i)
    if (GameObject* h = hearts[i].get()) h->setActive(static_cast<int>(i) < life);
}

void HeartUI::Damage() {
  GameManager* gm = GameManager::instance;
  if (!gm) {
    engine().log().write("HeartUI: no GameManager; the failure costs nothing");
    return;
  }
  gm->score -= kFailurePenalty;
  gm->life -= 1;
  if (gm->life > 0) return;
  gm->isDead = true;
  // A failure at 0 lives gives -1 first; clamping it keeps `life` in the range `onUpdate` accepts.
  gm->life = 0;
  if (SceneMgr::instance)
    SceneMgr::instance->SceneChange(kRouletteScene);
  else
    engine().loadScene(kRouletteScene);
}

HORROR_COMPONENT(HeartUI) { t.field("hearts", &HeartUI::hearts).op("Damage", &HeartUI::Damage); }

}  // namespace horror
