// Tilting the phone steers the 2D gravity until GravityEnd.
#pragma once

#include "platform/core/Component.h"

namespace horror {

class PaperTilt : public Component {
 public:
  bool isGravity = true;

  void GravityEnd() { isGravity = false; }
  void dump(DumpWriter& w) const override;  // what it listens to
  void onUpdate() override;
};

}  // namespace horror
