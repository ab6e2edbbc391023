// Publishes the phone's position: switches the location service on when it starts
// and copies the last fix into `latitude` / `longitude` every frame.
#pragma once

#include "platform/core/Component.h"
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

  void dump(DumpWriter& w) const override;  // what it listens to
  void onStart() override;
  void onUpdate() override;

 private:
  Routine StartLocationServie();
};

}  // namespace horror
