// The navigation screen's status line: the state of the phone's position (searching,
// its accuracy, or stale when no new fix came for 10 s) and how many of the five
// missions are cleared ("N/5").
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace horror {

class Text;

class GpsStatus : public Component {
 public:
  ComponentRef<Text> gps;
  ComponentRef<Text> stage;
  ObjectRef unit;  // the distance's unit label, hidden while there is no distance

  static constexpr const char* kSearching = "GPS 찾는 중";
  // The text of the position's state; `age` in seconds since the last new fix.
  static std::string gpsText(bool hasFix, bool stale, float accuracy, double age);

  void onUpdate() override;
};

}  // namespace horror
