// The run: the course copy the download fills (held in memory only), the order in
// which the five missions are played (stages: stage index 0..4 -> mission number
// 1..5, mission 5 always last), the stage the players are at and the save point.
// The order is drawn on a fresh run and stored under "stages[0]" … "stages[4]"; a
// resumed run reads it back and writes nothing.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"

namespace horror {

struct MissionData;

class SaveManager : public Component {
 public:
  static SaveManager* instance;
  static constexpr int kStages = 5;
  ~SaveManager() override;

  std::vector<int> stages = std::vector<int>(kStages, 0);
  std::vector<std::string> stageNames = std::vector<std::string>(kStages);

  // Mission blocks (scene1 … scene5 are settings: the navigation scene, "00.GPS").
  std::string scene1 = "00.GPS", title1, ar1, tScene1, locImage1, locString1, isImage1;
  int point1 = 0;
  double lat1 = 0, lon1 = 0;
  std::string scene2 = "00.GPS", title2, ar2, tScene2, locImage2, locString2;
  int point2 = 0;
  double lat2 = 0, lon2 = 0;
  std::string spellImage1, spellAnswer1, spellClear1, spellBoard1, spellLoc1, spellImage2, spellLoc2, spellDes3,
      spellImage3, spellLoc3, isImage2;
  std::string scene3 = "00.GPS", title3, ar3, tScene3, endTag3, locImage3, locString3, isImage3;
  int point3 = 0;
  double lat3 = 0, lon3 = 0;
  std::string scene4 = "00.GPS", title4, ar4, tScene4, locImage4, locString4, isImage4;
  int point4 = 0;
  double lat4 = 0, lon4 = 0;
  std::string scene5 = "00.GPS", title5, ar5, tScene5, locImage5, locString5, isImage5;
  int point5 = 0;
  double lat5 = 0, lon5 = 0;

  // Per-stage lists, indexed by stage index.
  std::vector<std::string> scenes = std::vector<std::string>(kStages);
  std::vector<std::string> titles = std::vector<std::string>(kStages);
  std::vector<int> points = std::vector<int>(kStages, 0);
  std::vector<std::string> ars = std::vector<std::string>(kStages);
  std::vector<std::string> tscenes = std::vector<std::string>(kStages);
  std::vector<double> lats = std::vector<double>(kStages, 0.0);  // decimal degrees
  std::vector<double> lons = std::vector<double>(kStages, 0.0);

  bool isFirst = true;
  std::vector<int> randomInt{1, 2, 3, 4};  // candidates of the draw
  std::string currentScene;
  int currentStage = 0;  // 0..4; 5 once all five missions are done
  std::string savedScene, savedTScene;

  // After all five missions have arrived: draws (fresh run) or restores (resumed run)
  // the order and fills the per-stage lists.
  void GameStart();
  // Makes the active scene the save point ("savedScene", "savedTScene", "currentStage").
  // With currentStage past the last stage, "savedTScene" is the ending "05.Ending".
  void SaveScene();

  // Copies one downloaded mission into its block (main thread).
  void setMission(const MissionData& m);
  // Fills the per-stage lists from the mission blocks named by `stages`.
  void fillStageLists();
  // Gives every per-stage list its five entries (scene data may hold other lengths).
  void ensureStageLists();

  void onCreate() override;
  void onUpdate() override;
};

}  // namespace horror
