/*
 * Fills a gauge in timed steps each time the object is enabled and runs a flowchart block before
 * or after it. onEnable resets the gauge value and starts the Gauge routine, while onUpdate keeps
 * looking up the flowchart.
 */
#include "navigation/ARtageted_Game.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/components/flowchart/Flowchart.h"
#include "platform/components/ui/Image.h"

namespace horror {

void ARtageted_Game::onUpdate() {
  // If the lookup fails, the reference found earlier or set in the scene stays in use.
  if (GameObject* o = engine().find("Flowchart"))
    if (o->getComponent<Flowchart>()) fc = o->componentRef<Flowchart>();
}

void ARtageted_Game::onEnable() {
  enableTime = 0;
  startRoutine(Gauge());
}

void ARtageted_Game::runBlock() {
  if (fc)
    fc->executeBlock(targetBlock);
  else
    engine().log().write("ARtageted_Game: no flowchart for " + targetBlock);
}

Routine ARtageted_Game::Gauge() {
  if (isFlowchartFirst) {
    if (isBlock) runBlock();
    enableTime = 0;
  }
  if (enableSpeed <= 0 && enableTime < enableMaxTime) {
    // The gauge would never fill; say so rather than spin for ever.
    engine().log().write("ARtageted_Game: enableSpeed must be above 0");
    co_return;
  }
  // With the defaults this takes about 20 steps, or 2 s. The picture is capped at 1, so it looks
  // full after about 10 steps, halfway through.
  while (enableTime < enableMaxTime) {
    enableTime += enableSpeed;
    if (fill) fill->fillAmount = std::min(enableTime, 1.0f);
    co_await Wait::seconds(kWait);
  }
  if (!isFlowchartFirst && isBlock) runBlock();
}

HORROR_COMPONENT(ARtageted_Game) {
  t.field("fill", &ARtageted_Game::fill)
      .field("fc", &ARtageted_Game::fc)
      .field("targetBlock", &ARtageted_Game::targetBlock)
      .field("enableMaxTime", &ARtageted_Game::enableMaxTime)
      .field("enableSpeed", &ARtageted_Game::enableSpeed)
      .field("isFlowchartFirst", &ARtageted_Game::isFlowchartFirst)
      .field("isBlock", &ARtageted_Game::isBlock);
}

}  // namespace horror
