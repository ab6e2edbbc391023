/*
 * Fills the navigation scene's briefing once from the mission context that SceneMgr holds.
 * onStart() copies title, points and targets to the labels and camera buttons, starts the picture
 * download if one is wanted, and sets the flowchart's "Target". SceneChange() later opens the
 * scene that SceneMgr names at that moment, not one remembered here.
 */
#include "progress/CurrentMission.h"

#include "course/PictureAddress.h"
#include "platform/core/Engine.h"
#include "platform/services/Http.h"
#include "platform/components/flowchart/Flowchart.h"
#include "platform/components/ui/Image.h"
#include "platform/components/ui/Text.h"
#include "progress/CameraBtn.h"
#include "progress/PictureDownload.h"
#include "progress/SaveManager.h"
#include "progress/SceneMgr.h"

namespace horror {

CurrentMission* CurrentMission::instance = nullptr;

std::string CurrentMission::slotPictureUrl(int slot) {
  SaveManager* s = SaveManager::instance;
  if (!s) return {};
  // Slots 1 and 3 are crossed on purpose of the slot order: slot 1 takes locImage4 and slot 3
  // takes locImage2. SceneNames and SceneSprites must be filled in this same order.
  switch (slot) {
    case 0:
      return s->locImage1;
    case 1:
      return s->locImage4;
    case 2:
      return s->locImage3;
    case 3:
      return s->locImage2;
    case 4:
      return s->locImage5;
    default:
      return {};
  }
}

void CurrentMission::SceneChange() {
  if (SceneMgr::instance)
    SceneMgr::instance->SceneChange(SceneMgr::instance->_toScene);
  else
    engine().log().write("CurrentMission: no SceneMgr");
}

// Without a SceneMgr nothing is filled in. The references are optional one by one, so a scene may
// leave out labels, buttons or flowchart.
void CurrentMission::onStart() {
  SceneMgr* router = SceneMgr::instance;
  if (!router) {
    engine().log().write("CurrentMission: no SceneMgr");
    return;
  }
  for (auto& label : missionTitle)
    if (label) label->text = router->_missionTitle;
  for (auto& label : missionPoint)
    if (label) label->text = std::to_string(router->_missionPoint) + "P";
  if (cb) {
    cb->targetAR = router->_targetAR;
    cb->targetQR = router->_targetQR;
    cb->targetScene = router->_toScene;
  }
  if (isImage) {
    // The first name equal to _toScene decides the slot, and the loop then ends, so at most one
    // download starts. Names beyond kSlots are ignored; if none matches, the image is left alone.
    for (int slot = 0; slot < kSlots && slot < static_cast<int>(SceneNames.size()); ++slot) {
      if (SceneNames[static_cast<std::size_t>(slot)] != router->_toScene) continue;
      auto http = engine().servicePtr<HttpClient>();
      if (!http) {
        engine().log().write("CurrentMission: no HTTP client");
        break;
      }
      // SceneSprites may be shorter than SceneNames; such a slot starts with an empty Asset.
      Asset start =
          static_cast<std::size_t>(slot) < SceneSprites.size() ? SceneSprites[static_cast<std::size_t>(slot)] : Asset{};
      startRoutine(DownloadPicture(http, SceneImage, start, PictureAddress::resolve(engine().settings(), slotPictureUrl(slot))));
      break;
    }
  }
  if (fc) {
    // The flag is kept in SceneMgr, not here: the briefing that finds it unset passes the scene
    // name and sets it, and one that finds it set passes an empty "Target".
    if (!router->isFirstGPS) {
      fc->setStringVariable("Target", router->_toScene);
      router->isFirstGPS = true;
    } else {
      fc->setStringVariable("Target", "");
    }
  }
}

HORROR_COMPONENT(CurrentMission) {
  t.field("missionTitle", &CurrentMission::missionTitle)
      .field("missionPoint", &CurrentMission::missionPoint)
      .field("cb", &CurrentMission::cb)
      .field("_missionTitle", &CurrentMission::_missionTitle)
      .field("_missionPoint", &CurrentMission::_missionPoint)
      .field("_targetAR", &CurrentMission::_targetAR)
      .field("_targetQR", &CurrentMission::_targetQR)
      .field("_toScene", &CurrentMission::_toScene)
      .field("fc", &CurrentMission::fc)
      .field("isImage", &CurrentMission::isImage)
      .field("SceneNames", &CurrentMission::SceneNames)
      .field("SceneImage", &CurrentMission::SceneImage)
      .field("SceneSprites", &CurrentMission::SceneSprites)
      .op("SceneChange", &CurrentMission::SceneChange);
}

}  // namespace horror
