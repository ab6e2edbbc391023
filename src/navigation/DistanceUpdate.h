// The distance guidance of the navigation scene: every frame, the distance from the
// phone to the mission point in whole metres, and the message of its band.
#pragma once

#include <optional>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace horror {

class Text;

class DistanceUpdate : public Component {
 public:
  ComponentRef<Text> coordinate;    // whole metres
  ComponentRef<Text> distanceText;  // the band's message

  static constexpr const char* kFar = "미션장소를 찾으러 출발하세요.";
  static constexpr const char* kApproaching = "미션장소와 가까워지고 있습니다.";
  static constexpr const char* kAlmost = "미션장소에 거의 도착했습니다.";
  static constexpr const char* kArrived = "주변에 있는 AR 패턴 태그를 찾아보세요.";
  // The distance label until the phone has its first fix (a distance from no position
  // would be a large, meaningless number).
  static constexpr const char* kSearching = "찾는 중";

  // The label of a distance in metres: single precision, then rounded down. Nothing
  // for a distance that is not a number.
  static std::optional<std::string> metresLabel(double metres);
  // The band message of a distance in metres; nothing for a distance that is not a number.
  static const char* bandMessage(double metres);

  void onUpdate() override;
};

}  // namespace horror
