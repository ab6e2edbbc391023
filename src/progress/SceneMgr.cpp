/*
 * Loads scenes by name and holds the context of the mission under way in its own members.
 * GPSsceneChange stores the whole context, requests the navigation scene and passes the target
 * point to the current receiver; CameraToScene later enters the mission through the stored
 * _toScene. The other moves load a scene given by the caller, a setting or SaveManager and leave
 * the context alone.
 */
#include "progress/SceneMgr.h"

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "progress/RouteHooks.h"
#include "progress/SaveManager.h"

namespace horror {

SceneMgr* SceneMgr::instance = nullptr;

SceneMgr::~SceneMgr() {
  // Only the registered object clears the pointer: if a second SceneMgr has registered itself in
  // onCreate, destroying the first must not reset it.
  if (instance == this) instance = nullptr;
}

void SceneMgr::onCreate() { instance = this; }

void SceneMgr::onStart() {
  if (SaveManager::instance) sm = SaveManager::instance->gameObject().componentRef<SaveManager>();
}

SaveManager* SceneMgr::saveManager() const { return sm ? sm.get() : SaveManager::instance; }

void SceneMgr::pushTargetPoint() const {
  // Without a receiver the push is skipped, but the point stays readable in _targetLat and
  // _targetLon.
  if (TargetPointReceiver::current) TargetPointReceiver::current->setTargetPoint(_targetLat, _targetLon);
}

void SceneMgr::SceneChange(std::string scene) { engine().loadScene(std::move(scene)); }

void SceneMgr::CameraToScene() {
  engine().loadScene(_toScene);
  // Has to follow the load, which takes its name from this member.
  _toScene.clear();
}

void SceneMgr::QRsceneChange(const std::string& scene, const std::string& /*qrTarget*/) { engine().loadScene(scene); }

void SceneMgr::ARsceneChange(const std::string& scene, const std::string& arTarget) {
  engine().loadScene(scene);
  if (ArTargetReceiver::current) ArTargetReceiver::current->setArTarget(arTarget);
}

void SceneMgr::GPSsceneChange(const std::string& targetScene, double lat, double lon, const std::string& missionTitle,
                              int missionPoint, const std::string& arTarget, const std::string& qrTarget,
                              const std::string& missionScene) {
  // Return_GPS passes this object's own members as arguments, so a parameter may refer to the very
  // member it is assigned to. Clearing or reordering members before these assignments would change
  // the arguments as well.
  _toScene = missionScene;
  _targetLat = lat;
  _targetLon = lon;
  _missionTitle = missionTitle;
  _missionPoint = missionPoint;
  _targetAR = arTarget;
  _targetQR = qrTarget;
  engine().loadScene(targetScene);
  pushTargetPoint();
}

void SceneMgr::GPSsceneChange_Save() {
  engine().loadScene(_targetScene);
  pushTargetPoint();
}

void SceneMgr::SceneChange_Save() {
  if (SaveManager* s = saveManager()) engine().loadScene(s->savedScene);
}

void SceneMgr::SceneChange_SaveT() {
  if (SaveManager* s = saveManager()) engine().loadScene(s->savedTScene);
}

HORROR_COMPONENT(SceneMgr) {
  t.field("_targetScene", &SceneMgr::_targetScene)
      .field("_toScene", &SceneMgr::_toScene)
      .field("_targetLat", &SceneMgr::_targetLat)
      .field("_targetLon", &SceneMgr::_targetLon)
      .field("_missionTitle", &SceneMgr::_missionTitle)
      .field("_missionPoint", &SceneMgr::_missionPoint)
      .field("_targetAR", &SceneMgr::_targetAR)
      .field("_targetQR", &SceneMgr::_targetQR)
      .field("isFirstGPS", &SceneMgr::isFirstGPS)
      .op("SceneChange", &SceneMgr::SceneChange)
      .op("CameraToScene", &SceneMgr::CameraToScene)
      .op("GPSsceneChange_Save", &SceneMgr::GPSsceneChange_Save)
      .op("SceneChange_Save", &SceneMgr::SceneChange_Save)
      .op("SceneChange_SaveT", &SceneMgr::SceneChange_SaveT);
}

}  // namespace horror
