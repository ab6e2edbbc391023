// The picture-or-guidance switch of the navigation scene: a mission marked so shows
// the place picture instead of the distance guidance. Re-evaluated after every
// frame's updates, so it follows the save point as soon as it is stored.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace horror {

class SaveManager;

class ImageOrGpsChecker : public Component {
 public:
  std::vector<std::string> codes;  // not used
  ObjectRef imageObjs;             // shows the place picture
  ObjectRef gpsObjs;               // the distance guidance
  ComponentRef<SaveManager> sm;    // found on "GameManager" when it starts
  bool isUpdated = false;          // set after every switch

  void onStart() override;
  void onLateUpdate() override;
};

}  // namespace horror
