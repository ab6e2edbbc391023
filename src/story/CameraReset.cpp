/*
 * Switches the linked camera to perspective and straight back, so it ends orthographic whichever
 * mode it had before.
 */
#include "story/CameraReset.h"

#include "platform/core/Registry.h"

namespace horror {

void CameraReset::ResetCam() {
  if (!cam) return;
  cam->setOrthographic(false);
  cam->setOrthographic(true);
}

HORROR_COMPONENT(CameraReset) { t.field("cam", &CameraReset::cam).op("ResetCam", &CameraReset::ResetCam); }

}  // namespace horror
