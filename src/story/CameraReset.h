// Refreshes a camera's projection: perspective, then at once orthographic again.
#pragma once

#include "platform/Camera.h"
#include "platform/Component.h"
#include "platform/Handle.h"

namespace horror {

class CameraReset : public Component {
 public:
  ComponentRef<Camera> cam;

  void ResetCam();
};

}  // namespace horror
