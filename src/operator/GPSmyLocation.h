// One mission block's location helper on the authoring form. LocationCheck()
// copies the location service's last fix into the block's coordinate fields (it
// does not start the service). Every frame the block's coordinate objects are
// shown while its toggle is on and its picture objects while it is off.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace horror {

class InputField;
class Toggle;

class GPSmyLocation : public Component {
 public:
  ComponentRef<InputField> lat, lon;
  ComponentRef<Toggle> toggle;
  std::vector<ObjectRef> gpsObjs;    // coordinate entry: the fields and the location button
  std::vector<ObjectRef> imageObjs;  // picture entry: the picture address field

  void LocationCheck();
  void onUpdate() override;

  // Single-precision degrees as the shortest decimal text (point separator, no
  // locale) that reads back as the same float.
  static std::string degreesText(float degrees);
};

}  // namespace horror
