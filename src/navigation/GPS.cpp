#include "navigation/GPS.h"

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/core/ScreenDump.h"

namespace horror {

GPS* GPS::Instance = nullptr;

GPS::~GPS() {
  if (Instance == this) Instance = nullptr;
}

void GPS::onStart() {
  Instance = this;
  startRoutine(StartLocationServie());
}

void GPS::onUpdate() {
  if (isGPS) return;
  // The copy ignores the status on purpose: before the first fix, or after a failure,
  // the guidance computes from whatever the platform last reported.
  const LocationFix fix = engine().location().lastData();
  latitude = static_cast<double>(fix.latitude);
  longitude = static_cast<double>(fix.longitude);
}

Routine GPS::StartLocationServie() {
  LocationService& location = engine().location();
  if (!location.isEnabledByUser()) {
    engine().log().write("User has not enabled GPS");
    co_await Wait::seconds(1);
  }
  location.start(kDesiredAccuracy, kUpdateDistance);
  int budget = kStartWaits;
  while (location.status() == LocationStatus::Initializing && budget > 0) {
    co_await Wait::seconds(1);
    --budget;
  }
  // A service that came up during the last wait still counts as timed out.
  if (budget < 1) {
    engine().log().write("Timed out");
    co_return;
  }
  if (location.status() == LocationStatus::Failed) {
    engine().log().write("Unable to determin device location");
    co_return;
  }
}

void GPS::dump(DumpWriter& w) const { w.listen("walk: location (gps, goto target)"); }

HORROR_COMPONENT(GPS) {
  t.field("latitude", &GPS::latitude).field("longitude", &GPS::longitude).field("isGPS", &GPS::isGPS);
}

}  // namespace horror
