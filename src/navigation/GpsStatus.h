// The navigation screen's status line: the state of the phone's position (searching,
// its accuracy, stale when no new fix came for 10 s, or location refused to the game,
// which a player must mend in the phone's settings) and how many of the five missions
// are cleared ("N/5").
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
  static constexpr const char* kRefused = "위치 권한 없음 · 설정에서 허용해 주세요";
  // The text of the position's state; `age` in seconds since the last new fix. `refused`:
  // the player has not allowed location (a last fix from before is still shown).
  static std::string gpsText(bool hasFix, bool stale, float accuracy, double age, bool refused = false);

  void onUpdate() override;
};

}  // namespace horror
