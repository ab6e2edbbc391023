#include "rewards/PointUI.h"

#include <string>

#include "platform/core/Registry.h"
#include "platform/components/ui/Text.h"
#include "progress/GameManager.h"

namespace horror {

void PointUI::onUpdate() {
  // Without a run state (a scene opened on its own) the labels keep what they show.
  if (!GameManager::instance) return;
  currentPoint_ = GameManager::instance->score;
  const std::string n = std::to_string(currentPoint_);
  if (pointText) pointText->text = n + "P";
  if (totalPointText) totalPointText->text = "총 " + n + "P를 보유 중입니다.";
}

HORROR_COMPONENT(PointUI) {
  t.field("pointText", &PointUI::pointText).field("totalPointText", &PointUI::totalPointText);
}

}  // namespace horror
