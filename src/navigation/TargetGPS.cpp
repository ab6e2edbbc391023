/*
 * Registers itself on creation as both the shared instance and the router's receiver, then copies
 * the router's point each frame, which replaces whatever setTargetPoint stored.
 */
#include "navigation/TargetGPS.h"

#include "platform/core/Registry.h"
#include "progress/SceneMgr.h"

namespace horror {

TargetGPS* TargetGPS::Instance = nullptr;

TargetGPS::~TargetGPS() {
  // Each pointer is cleared only if it still refers to this object, so destroying an older one
  // leaves its successor registered.
  if (Instance == this) Instance = nullptr;
  if (TargetPointReceiver::current == this) TargetPointReceiver::current = nullptr;
}

void TargetGPS::onCreate() {
  Instance = this;
  TargetPointReceiver::current = this;
}

void TargetGPS::setTargetPoint(double lat, double lon) {
  targetLat = lat;
  targetLon = lon;
}

void TargetGPS::onUpdate() {
  if (!SceneMgr::instance) return;
  targetLat = SceneMgr::instance->_targetLat;
  targetLon = SceneMgr::instance->_targetLon;
}

HORROR_COMPONENT(TargetGPS) { t.field("targetLat", &TargetGPS::targetLat).field("targetLon", &TargetGPS::targetLon); }

}  // namespace horror
