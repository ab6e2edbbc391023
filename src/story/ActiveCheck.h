// A diagnostic: writes "IsActive!!!" to the log every frame while active.
#pragma once

#include "platform/core/Component.h"

namespace horror {

class ActiveCheck : public Component {
 public:
  void onUpdate() override;
};

}  // namespace horror
