// Follows the router's target point (the current mission's point) every frame, and
// takes a new point handed over by the router at once.
#pragma once

#include "platform/core/Component.h"
#include "progress/RouteHooks.h"

namespace horror {

class TargetGPS : public Component, public TargetPointReceiver {
 public:
  static TargetGPS* Instance;  // the TargetGPS created last
  ~TargetGPS() override;

  double targetLat = 0;  // decimal degrees
  double targetLon = 0;

  void setTargetPoint(double lat, double lon) override;
  void onCreate() override;
  void onUpdate() override;
};

}  // namespace horror
