// Publishes the phone's position: switches the location service on when it starts
// and copies the last fix into `latitude` / `longitude` every frame.
#pragma once

#include "platform/core/Component.h"
#include "navigation/FixWatch.h"
#include "platform/core/Routine.h"

namespace horror {

class GPS : public Component {
 public:
  static GPS* Instance;  // the GPS that started last
  ~GPS() override;

  double latitude = 0;  // decimal degrees, last copied fix (or the scene's value)
  double longitude = 0;
  bool isGPS = false;  // true: the per-frame copy is skipped, the values stay

  static constexpr int kStartWaits = 20;           // one-second waits for the service to leave initializing
  static constexpr float kDesiredAccuracy = 0.1f;  // metres
  static constexpr float kUpdateDistance = 0.1f;   // metres

  // The service's fixes as this frame saw them (searching, live or stale).
  const FixWatch& fixes() const { return fixes_; }
  // No position to measure from yet: the service has given no fix and the scene holds none.
  bool searching() const { return !isGPS && !fixes_.hasFix(); }

  void dump(DumpWriter& w) const override;  // what it listens to
  void onStart() override;
  void onUpdate() override;

 private:
  Routine StartLocationServie();
  FixWatch fixes_;
};

}  // namespace horror
