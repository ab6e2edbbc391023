/*
 * Stores the end mark first, so it is set even when the score cannot be handed on, then copies the
 * run's score into the ending flowchart.
 */
#include "rewards/ScoreText.h"

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/components/flowchart/Flowchart.h"
#include "progress/GameManager.h"

namespace horror {

void ScoreText::SetScore() {
  engine().store().setString("GameEnd", "True");
  if (!GameManager::instance || !fc) {
    engine().log().write("ScoreText: no GameManager or flowchart; the score is not handed on");
    return;
  }
  fc->setIntegerVariable("Score", GameManager::instance->score);
}

HORROR_COMPONENT(ScoreText) { t.field("fc", &ScoreText::fc).op("SetScore", &ScoreText::SetScore); }

}  // namespace horror
