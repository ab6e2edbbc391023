// The router: loads scenes and carries the current mission's context (target
// point, title, points, tag names, mission scene) from scene to scene. Lives on a
// persistent object. Loading a scene takes effect at the end of the frame.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace horror {

class SaveManager;

class SceneMgr : public Component {
 public:
  static SceneMgr* instance;
  ~SceneMgr() override;

  ComponentRef<SaveManager> sm;  // taken when it starts
  std::string _targetScene;      // setting: the scene GPSsceneChange_Save loads
  std::string _toScene;          // the current mission's scene
  double _targetLat = 0, _targetLon = 0;  // decimal degrees
  std::string _missionTitle;
  int _missionPoint = 0;
  std::string _targetAR, _targetQR;
  bool isFirstGPS = false;

  void SceneChange(std::string scene);
  void CameraToScene();
  void QRsceneChange(const std::string& scene, const std::string& qrTarget);
  void ARsceneChange(const std::string& scene, const std::string& arTarget);
  void GPSsceneChange(const std::string& targetScene, double lat, double lon, const std::string& missionTitle,
                      int missionPoint, const std::string& arTarget, const std::string& qrTarget,
                      const std::string& missionScene);
  void GPSsceneChange_Save();
  void SceneChange_Save();
  void SceneChange_SaveT();

  void onCreate() override;
  void onStart() override;

 private:
  SaveManager* saveManager() const;
  void pushTargetPoint() const;
};

}  // namespace horror
