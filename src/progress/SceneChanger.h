// The run-level moves scenes and buttons bind: leave for the current stage's
// navigation, return to navigation, resume from the title, save the scene.
// Past the last stage (currentStage 5) the moves to navigation lead to the ending
// "05.Ending" instead, so nothing reads beyond the five stages.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace horror {

class SaveManager;

class SceneChanger : public Component {
 public:
  static constexpr const char* kEndingScene = "05.Ending";
  static constexpr const char* kNavigationScene = "00.GPS";

  double targetLat = 0, targetLon = 0;  // decimal degrees; overwritten by SceneChange_GPS_Save
  ComponentRef<SaveManager> sm;         // taken when it starts

  void SceneChange_GPS(const std::string& targetScene, const std::string& missionTitle, int missionPoint,
                       const std::string& arTarget, const std::string& qrTarget, const std::string& missionScene);
  void SceneChange_GPS_Save();
  void Return_GPS();
  void SceneChange_Game(std::string scene);
  void StartGameSceneChange();
  void SceneSave();

  void onStart() override;

 private:
  SaveManager* saveManager() const;
};

}  // namespace horror
