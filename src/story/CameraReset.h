// Refreshes a camera's projection: perspective, then at once orthographic again.
#pragma once

#include "platform/components/Camera.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace horror {

class CameraReset : public Component {
 public:
  ComponentRef<Camera> cam;

  void ResetCam();
};

}  // namespace horror
