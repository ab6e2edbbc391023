// Marks a scene's stand-in for the camera's picture (the dark backdrop of an AR or QR
// view): while the camera gives pictures, the renderer draws the picture behind the
// world and leaves this object's own drawing out; without a camera (the simulated
// tracker, scripts, the terminal) the object is drawn as authored. Its children are
// drawn either way.
#pragma once

#include "platform/core/Component.h"

namespace horror {

class CameraBackdrop : public Component {};

}  // namespace horror
