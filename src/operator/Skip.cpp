/*
 * Decides which flowchart block opens a story section. SkipCheck shows the holder and starts the
 * routine, which reads the flag from the shared GameManager, hides two objects if it is set, and
 * runs the matching block.
 */
#include "operator/Skip.h"

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/components/flowchart/Flowchart.h"
#include "progress/GameManager.h"

namespace horror {

void Skip::SkipCheck() {
  if (GameObject* h = holder.get()) h->setActive(true);
  startRoutine(PostNetwork());
}

Routine Skip::PostNetwork() {
  // With no GameManager instance the flag counts as off, so "Choice" runs.
  const bool skip = GameManager::instance && GameManager::instance->isSkip == "true";
  if (skip) {
    // The logged digit is inverted: 0 stands for skipping, 1 for not skipping.
    engine().log().write("is 0");
    if (GameObject* c = choice.get()) c->setActive(false);
    if (GameObject* s = secretcode.get()) s->setActive(false);
  } else {
    engine().log().write("is 1");
  }
  if (flowchart)
    flowchart->executeBlock(skip ? "SignUp" : "Choice");
  else
    engine().log().write("Skip: no flowchart");
  co_await Wait::seconds(0.1);
}

HORROR_COMPONENT(Skip) {
  t.field("flowchart", &Skip::flowchart)
      .field("choice", &Skip::choice)
      .field("secretcode", &Skip::secretcode)
      .field("holder", &Skip::holder)
      .op("SkipCheck", &Skip::SkipCheck);
}

}  // namespace horror
