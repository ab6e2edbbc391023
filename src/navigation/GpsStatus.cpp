/*
 * Rewrites the status labels each frame from the running GPS component and the saved stage. The
 * wording comes from a static function that works on plain values alone, while the update gathers
 * those values.
 */
#include "navigation/GpsStatus.h"

#include <algorithm>
#include <cmath>

#include "navigation/GPS.h"
#include "platform/components/ui/Text.h"
#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "progress/SaveManager.h"

namespace horror {

std::string GpsStatus::gpsText(bool hasFix, bool stale, float accuracy, double age, bool refused) {
  if (!hasFix) return refused ? kRefused : kSearching;
  // Zero, negative or non-finite accuracy is left out; 4.6 gives " ±5 m".
  std::string acc = accuracy > 0 && std::isfinite(accuracy)
                        ? " ±" + std::to_string(static_cast<long long>(std::lround(accuracy))) + " m"
                        : "";
  // The age is cut to whole seconds, so 12.9 shows as 12.
  if (stale) return "GPS 신호 약함" + acc + " · " + std::to_string(static_cast<long long>(age)) + "초 전 위치";
  return "GPS" + (acc.empty() ? std::string(" 수신 중") : acc);
}

void GpsStatus::onUpdate() {
  const double now = engine().clock().time();
  GPS* g = GPS::Instance;
  bool searching = !g || g->searching();
  if (Text* t = gps.get()) {
    // With isGPS set the coordinates are held, so fix age and accuracy would not describe them.
    if (g && g->isGPS) {
      t->text = "GPS";
    } else if (g) {
      const FixWatch& w = g->fixes();
      t->text = gpsText(w.hasFix(), w.state(now) == FixWatch::State::Stale, w.fix().horizontalAccuracy,
                        now - w.seenAt(), !engine().location().isEnabledByUser());
    } else {
      t->text = kSearching;
    }
  }
  // Equality means the unit is in the wrong state, so setActive runs only on a change.
  if (GameObject* u = unit.get(); u && u->activeSelf() == searching) u->setActive(!searching);
  if (Text* t = stage.get()) {
    // Clamping keeps a saved stage outside 0 to kStages from showing an impossible count.
    int cleared = SaveManager::instance ? std::clamp(SaveManager::instance->currentStage, 0, SaveManager::kStages) : 0;
    t->text = "완료 " + std::to_string(cleared) + "/" + std::to_string(SaveManager::kStages);
  }
}

HORROR_COMPONENT(GpsStatus) {
  t.field("gps", &GpsStatus::gps).field("stage", &GpsStatus::stage).field("unit", &GpsStatus::unit);
}

}  // namespace horror
