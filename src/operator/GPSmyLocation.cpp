/*
 * Fills two text fields from the last location fix on request, and each frame makes two groups of
 * objects follow one toggle, in opposite states.
 */
#include "operator/GPSmyLocation.h"

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/components/ui/InputField.h"
#include "platform/components/ui/Toggle.h"
#include "platform/services/FloatText.h"

namespace horror {

std::string GPSmyLocation::degreesText(float degrees) {
  return shortestFloatText(degrees);
}

void GPSmyLocation::LocationCheck() {
  const LocationFix fix = engine().location().lastData();
  if (lat) lat->setText(degreesText(fix.latitude));
  if (lon) lon->setText(degreesText(fix.longitude));
}

void GPSmyLocation::onUpdate() {
  // A missing toggle counts as off, which shows the picture objects.
  const bool coordinates = toggle && toggle->isOn;
  // Objects already in the wanted state are left alone; one switched elsewhere is put back on the
  // next update. Empty references are skipped.
  for (auto& o : gpsObjs)
    if (GameObject* g = o.get(); g && g->activeSelf() != coordinates) g->setActive(coordinates);
  for (auto& o : imageObjs)
    if (GameObject* g = o.get(); g && g->activeSelf() == coordinates) g->setActive(!coordinates);
}

HORROR_COMPONENT(GPSmyLocation) {
  t.field("lat", &GPSmyLocation::lat)
      .field("lon", &GPSmyLocation::lon)
      .field("toggle", &GPSmyLocation::toggle)
      .field("gpsObjs", &GPSmyLocation::gpsObjs)
      .field("imageObjs", &GPSmyLocation::imageObjs)
      .op("LocationCheck", &GPSmyLocation::LocationCheck);
}

}  // namespace horror
