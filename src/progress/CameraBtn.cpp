/*
 * Hands a scene name and the target stored on the component to SceneMgr, which does the scene
 * change. The targets are read at the press, so CurrentMission must have copied them in before a
 * button is used.
 */
#include "progress/CameraBtn.h"

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "progress/SceneMgr.h"

namespace horror {

CameraBtn* CameraBtn::instance = nullptr;

void CameraBtn::ARbtn() {
  if (SceneMgr::instance) SceneMgr::instance->ARsceneChange("00.AR", targetAR);
  else engine().log().write("CameraBtn: no SceneMgr");
}

void CameraBtn::QRbtn() {
  if (SceneMgr::instance) SceneMgr::instance->QRsceneChange("00.QR", targetQR);
  else engine().log().write("CameraBtn: no SceneMgr");
}

HORROR_COMPONENT(CameraBtn) {
  t.field("targetAR", &CameraBtn::targetAR)
      .field("targetQR", &CameraBtn::targetQR)
      .field("targetScene", &CameraBtn::targetScene)
      .op("ARbtn", &CameraBtn::ARbtn)
      .op("QRbtn", &CameraBtn::QRbtn);
}

}  // namespace horror
