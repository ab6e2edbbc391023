// The escape room's camera: turned by the phone's attitude, and showing the guide
// line of the room object its body touches once the guide lines are on.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/services/Math.h"
#include "platform/components/ui/Text.h"

namespace horror {

class GyroCamera : public Component {
 public:
  bool gyroEnabled = false;
  ObjectRef cameraContainer;      // made at start, named "Camera Container"
  Quat rot{0, 0, 1, 0};           // correction applied after the attitude
  ComponentRef<Text> guideText;
  bool isRayStated = false;
  bool isCodeFound = false;

  void RayStarted() { isRayStated = true; }
  void CodeFound() { isCodeFound = true; }
  void GyroEnd() { gyroEnabled = awaitingGyro_ = false; }

  // The guide line for an object name, or nullptr when the room has none for it.
  const char* guideLine(const std::string& name, bool triggerOnly) const;

  void dump(DumpWriter& w) const override;  // what it listens to
  void onStart() override;
  void onUpdate() override;
  void onContactStay(const Contact& c) override;

 private:
  void takeUpGyro();
  bool awaitingGyro_ = false;  // started without a gyroscope, not ended: take it up when it comes
};

}  // namespace horror
