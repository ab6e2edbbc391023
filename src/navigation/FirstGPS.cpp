/*
 * Clears the router's flag when the registered operation is invoked; without a router it logs and
 * changes nothing.
 */
#include "navigation/FirstGPS.h"

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "progress/SceneMgr.h"

namespace horror {

void FirstGPS::FirstGPSactive() {
  if (SceneMgr::instance)
    SceneMgr::instance->isFirstGPS = false;
  else
    engine().log().write("FirstGPS: no SceneMgr");
}

HORROR_COMPONENT(FirstGPS) { t.op("FirstGPSactive", &FirstGPS::FirstGPSactive); }

}  // namespace horror
