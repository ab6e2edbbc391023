/*
 * Turns saved progress into scene moves. SceneChange_GPS_Save reads the entry for currentStage
 * from SaveManager's per-stage lists and hands it to SceneMgr, which keeps it as the mission
 * context and loads the scene; Return_GPS takes only the coordinates from the lists and reuses the
 * context SceneMgr holds. StartGameSceneChange picks between the ending, a fresh navigation and
 * the saved scene. The lists must be filled before a navigation move, as an unfilled entry is an
 * empty scene name.
 */
#include "progress/SceneChanger.h"

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "progress/SaveManager.h"
#include "progress/SceneMgr.h"

namespace horror {

void SceneChanger::onStart() {
  if (SaveManager::instance) sm = SaveManager::instance->gameObject().componentRef<SaveManager>();
}

// Falls back to the static instance when the reference from onStart is empty, for example because
// no SaveManager existed then. The result can still be null, so callers check it.
SaveManager* SceneChanger::saveManager() const { return sm ? sm.get() : SaveManager::instance; }

void SceneChanger::SceneChange_GPS(const std::string& targetScene, const std::string& missionTitle, int missionPoint,
                                   const std::string& arTarget, const std::string& qrTarget,
                                   const std::string& missionScene) {
  // The target point is not a parameter: targetLat and targetLon are passed on as they stand, so
  // scene data or an earlier SceneChange_GPS_Save must have set them.
  if (!SceneMgr::instance) {
    engine().log().write("SceneChanger: no SceneMgr");
    return;
  }
  SceneMgr::instance->GPSsceneChange(targetScene, targetLat, targetLon, missionTitle, missionPoint, arTarget,
                                     qrTarget, missionScene);
}

void SceneChanger::SceneChange_GPS_Save() {
  Log& log = engine().log();
  log.write("SCGPS CALLED");
  engine().store().setString("isFirstGame", "false");
  SaveManager* s = saveManager();
  if (!s || !SceneMgr::instance) {
    log.write("SceneChanger: no SaveManager or SceneMgr");
    return;
  }
  // A negative stage counts as stage 0; unclamped, -1 would become a huge index in the cast to
  // size_t below.
  int stage = s->currentStage < 0 ? 0 : s->currentStage;
  if (stage >= SaveManager::kStages) {
    // Every mission has been played: the run goes on to the ending.
    log.write("ALL STAGES DONE");
    SceneMgr::instance->SceneChange(kEndingScene);
    return;
  }
  auto at = static_cast<std::size_t>(stage);
  s->ensureStageLists();
  const std::string targetScene = s->scenes[at], title = s->titles[at], ar = s->ars[at], mission = s->tscenes[at];
  const int points = s->points[at];
  targetLat = s->lats[at];
  targetLon = s->lons[at];
  log.write("GPS_SCENECHANGE");
  log.write("SCENECHANGE NAME: " + title + mission);
  SceneMgr::instance->GPSsceneChange(targetScene, targetLat, targetLon, title, points, ar, ar, mission);
}

void SceneChanger::Return_GPS() {
  SaveManager* s = saveManager();
  SceneMgr* mgr = SceneMgr::instance;
  if (!s || !mgr) {
    engine().log().write("SceneChanger: no SaveManager or SceneMgr");
    return;
  }
  int stage = s->currentStage < 0 ? 0 : s->currentStage;
  if (stage >= SaveManager::kStages) {
    mgr->SceneChange(kEndingScene);
    return;
  }
  s->ensureStageLists();
  auto at = static_cast<std::size_t>(stage);
  // Only the coordinates are refreshed. Title, points, tags and mission scene are SceneMgr's own
  // members, passed back to it by reference or value.
  mgr->GPSsceneChange(kNavigationScene, s->lats[at], s->lons[at], mgr->_missionTitle, mgr->_missionPoint,
                      mgr->_targetAR, mgr->_targetQR, mgr->_toScene);
}

void SceneChanger::SceneChange_Game(std::string scene) {
  if (SceneMgr::instance) SceneMgr::instance->SceneChange(std::move(scene));
}

void SceneChanger::StartGameSceneChange() {
  // Tested first, so a finished game goes to the ending whatever savedScene holds. The match is
  // exact: "true" would not count.
  if (engine().store().getString("GameEnd") == "True") {
    SceneChange_Game(kEndingScene);
    return;
  }
  SaveManager* s = saveManager();
  // Navigation needs a target point and mission context, which SceneChange_Save does not set
  // because it loads by name alone; this case therefore goes through the per-stage lists.
  if (s && s->savedScene == kNavigationScene) {
    SceneChange_GPS_Save();
    return;
  }
  engine().log().write("GAME_SCENECHANGE");
  if (SceneMgr::instance) SceneMgr::instance->SceneChange_Save();
}

void SceneChanger::SceneSave() {
  if (SaveManager* s = saveManager()) s->SaveScene();
}

HORROR_COMPONENT(SceneChanger) {
  t.field("targetLat", &SceneChanger::targetLat)
      .field("targetLon", &SceneChanger::targetLon)
      .op("SceneChange_GPS_Save", &SceneChanger::SceneChange_GPS_Save)
      .op("Return_GPS", &SceneChanger::Return_GPS)
      .op("SceneChange_Game", &SceneChanger::SceneChange_Game)
      .op("StartGameSceneChange", &SceneChanger::StartGameSceneChange)
      .op("SceneSave", &SceneChanger::SceneSave);
}

}  // namespace horror
