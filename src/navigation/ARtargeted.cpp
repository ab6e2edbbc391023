#include "navigation/ARtargeted.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/components/ui/Image.h"
#include "progress/SceneMgr.h"

namespace horror {

void ARtargeted::onEnable() {
  enableTime = 0;
  startRoutine(Gauge());
}

Routine ARtargeted::Gauge() {
  // Single precision on purpose: twenty steps of 0.1 add up to just above 2, so the
  // scene opens after the twentieth wait.
  while (enableTime < kLimit) {
    enableTime += kStep;
    if (fill) fill->fillAmount = std::min(enableTime, 1.0f);
    co_await Wait::seconds(kWait);
  }
  if (SceneMgr::instance)
    SceneMgr::instance->SceneChange(SceneMgr::instance->_toScene);
  else
    engine().log().write("ARtargeted: no SceneMgr");
}

HORROR_COMPONENT(ARtargeted) { t.field("fill", &ARtargeted::fill); }

}  // namespace horror
