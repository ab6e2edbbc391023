// An image target of the AR tracker in the scene. While this object is active the
// target is armed (searched for); its children are active while the target is
// tracked and inactive otherwise. The children are the content shown on the tag.
#pragma once

#include <string>

#include "platform/core/Component.h"

namespace horror {

class ImageTarget : public Component {
 public:
  std::string targetName;  // the tracker's name of the tag image

  // Shows or hides the children (called by ArTargetSystem on found / lost).
  void setTracked(bool tracked);
  bool isTracked() const { return tracked_; }

  void dump(DumpWriter& w) const override;  // what it listens to
  void onEnable() override;
  void onDisable() override;

 private:
  bool tracked_ = false;
  bool armedHere_ = false;
};

}  // namespace horror
