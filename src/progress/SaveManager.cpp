/*
 * Keeps the five missions of the course and the order in which a run visits them, and stores
 * enough to resume it. setMission() copies a record into its numbered fields, GameStart() draws or
 * reloads the order, and fillStageLists() turns that order into lists indexed by stage, from which
 * SaveScene() takes the save point. The records must be set before GameStart(), because the lists
 * hold copies that change only when they are filled again. A stage is a position in the run
 * counted from 0, a mission a number from 1 to 5.
 */
#include "progress/SaveManager.h"

#include "course/MissionRecord.h"
#include "platform/core/Engine.h"
#include "platform/core/Registry.h"

namespace horror {

SaveManager* SaveManager::instance = nullptr;

SaveManager::~SaveManager() {
  // Destroying an older SaveManager must not clear the pointer of a newer one.
  if (instance == this) instance = nullptr;
}

void SaveManager::onCreate() { instance = this; }

// SaveScene() stores this copy, so the saved scene is the one that was active at the last update.
void SaveManager::onUpdate() { currentScene = engine().activeSceneName(); }

void SaveManager::setMission(const MissionData& m) {
  // Takes the fields shared by all missions by reference, so each case only names its own set. The
  // scene1..scene5 fields are not among them and keep their values; the spell fields and endTag3
  // are copied in the cases of missions 2 and 3.
  auto block = [&](std::string& title, int& point, std::string& ar, std::string& tScene, double& lat, double& lon,
                   std::string& locImage, std::string& locString, std::string& isImage) {
    title = m.title, point = m.point, ar = m.ar, tScene = m.tScene, lat = m.lat, lon = m.lon;
    locImage = m.locImage, locString = m.locString, isImage = m.isImage;
  };
  switch (m.mission) {
    case 1: block(title1, point1, ar1, tScene1, lat1, lon1, locImage1, locString1, isImage1); break;
    case 2:
      block(title2, point2, ar2, tScene2, lat2, lon2, locImage2, locString2, isImage2);
      spellImage1 = m.spellImage1, spellAnswer1 = m.spellAnswer1, spellClear1 = m.spellClear1;
      spellBoard1 = m.spellBoard1, spellLoc1 = m.spellLoc1, spellImage2 = m.spellImage2, spellLoc2 = m.spellLoc2;
      spellImage3 = m.spellImage3, spellLoc3 = m.spellLoc3, spellDes3 = m.spellDes3;
      break;
    case 3:
      block(title3, point3, ar3, tScene3, lat3, lon3, locImage3, locString3, isImage3);
      endTag3 = m.endTag3;
      break;
    case 4: block(title4, point4, ar4, tScene4, lat4, lon4, locImage4, locString4, isImage4); break;
    case 5: block(title5, point5, ar5, tScene5, lat5, lon5, locImage5, locString5, isImage5); break;
    // A mission number outside 1..5 changes nothing.
    default: break;
  }
}

// Scene data may give the lists another length; the run needs exactly five entries.
static void fixSizes(SaveManager& s) {
  const auto n = static_cast<std::size_t>(SaveManager::kStages);
  // A longer list loses its tail and a shorter one is padded with 0 or empty text; entries already
  // among the first five keep their values.
  s.stages.resize(n, 0), s.stageNames.resize(n), s.scenes.resize(n), s.titles.resize(n), s.points.resize(n, 0);
  s.ars.resize(n), s.tscenes.resize(n), s.lats.resize(n, 0.0), s.lons.resize(n, 0.0);
}

// Gives callers the five-entry guarantee without touching the order or the stage contents.
void SaveManager::ensureStageLists() { fixSizes(*this); }

void SaveManager::fillStageLists() {
  fixSizes(*this);
  // Pointers to the numbered fields let the loop below choose a mission by index. They point into
  // this object and the table is rebuilt on each call.
  struct Block {
    const std::string *scene, *title;
    const int* point;
    const std::string *ar, *tScene;
    const double *lat, *lon;
  };
  const Block blocks[kStages] = {{&scene1, &title1, &point1, &ar1, &tScene1, &lat1, &lon1},
                                 {&scene2, &title2, &point2, &ar2, &tScene2, &lat2, &lon2},
                                 {&scene3, &title3, &point3, &ar3, &tScene3, &lat3, &lon3},
                                 {&scene4, &title4, &point4, &ar4, &tScene4, &lat4, &lon4},
                                 {&scene5, &title5, &point5, &ar5, &tScene5, &lat5, &lon5}};
  for (int i = 0; i < kStages; ++i) {
    int m = stages[i];
    if (m < 1 || m > kStages) continue;  // a missing stage key (0) leaves the stage as it was
    // Missions count from 1 and the table from 0: with stages[0] = 3 the block is blocks[2], so
    // titles[0] becomes title3.
    const Block& b = blocks[m - 1];
    stageNames[i] = *b.tScene;
    scenes[i] = *b.scene;
    titles[i] = *b.title;
    points[i] = *b.point;
    ars[i] = *b.ar;
    tscenes[i] = *b.tScene;
    lats[i] = *b.lat;
    lons[i] = *b.lon;
  }
}

// Reads the save point first, then either draws a new order and stores it or reloads the stored
// one. Both branches end with the stage lists filled.
void SaveManager::GameStart() {
  KeyValueStore& store = engine().store();
  std::string first = store.getString("isFirstGame");
  // The flag is only ever lowered here. Another stored value leaves it as it was, and a flag that
  // is still true leads to the draw.
  if (first == "false") isFirst = false;
  engine().log().write(first);
  savedScene = store.getString("savedScene");
  savedTScene = store.getString("savedTScene");
  currentStage = store.getInt("currentStage");
  fixSizes(*this);

  if (isFirst) {
    // Refilled before every draw: a second code accepted in the same session draws
    // from all four missions again.
    randomInt = {1, 2, 3, 4};
    for (int i = 0; i < kStages - 1; ++i) {
      // k indexes randomInt, so the draw relies on range() leaving out its upper bound. Draws of
      // 2, 0, 1, 0 take 3 from {1, 2, 3, 4}, 1 from {1, 2, 4}, 4 from {2, 4} and then 2.
      int k = engine().random().range(0, static_cast<int>(randomInt.size()));
      stages[i] = randomInt[k];
      // Removing the drawn mission keeps it from appearing twice in a run.
      randomInt.erase(randomInt.begin() + k);
    }
    // Mission 5 is not part of the draw and closes every drawn order, so the draws above give
    // 3;1;4;2;5;.
    stages[kStages - 1] = kStages;
    std::string order;
    for (int m : stages) order += std::to_string(m) + ";";
    engine().log().write(order);
    fillStageLists();
    // The keys run from "stages[0]" to "stages[4]" and must be spelled the same in the branch
    // below, or a resumed run would not find its order.
    for (int i = 0; i < kStages; ++i) store.setInt("stages[" + std::to_string(i) + "]", stages[i]);
  } else {
    for (int i = 0; i < kStages; ++i) stages[i] = store.getInt("stages[" + std::to_string(i) + "]");
    fillStageLists();
    savedScene = store.getString("savedScene");
  }
}

void SaveManager::SaveScene() {
  // The lookup of tscenes below is checked against kStages, not the list's own length, so the list
  // must have five entries first.
  fixSizes(*this);
  savedScene = currentScene;
  // Past the final mission there is no stage left: the save point's mission scene
  // is the ending, where the run goes on.
  bool inRange = currentStage >= 0 && currentStage < kStages;
  // Stage 2 takes tscenes[2], and stage 5 gives "05.Ending". A negative stage gives an empty name,
  // which ImageOrGpsChecker takes as no save point.
  savedTScene = inRange ? tscenes[currentStage] : std::string(currentStage < 0 ? "" : "05.Ending");
  KeyValueStore& store = engine().store();
  // GameStart() reads these three keys back, so the names must match there.
  store.setString("savedScene", savedScene);
  store.setString("savedTScene", savedTScene);
  store.setInt("currentStage", currentStage);
}

HORROR_COMPONENT(SaveManager) {
  // The lists are registered like the single fields, so their length can be set from outside;
  // fixSizes() restores five entries before they are indexed here.
  t.field("stages", &SaveManager::stages).field("stageNames", &SaveManager::stageNames);
  t.field("scene1", &SaveManager::scene1).field("title1", &SaveManager::title1).field("point1", &SaveManager::point1);
  t.field("ar1", &SaveManager::ar1).field("tScene1", &SaveManager::tScene1).field("lat1", &SaveManager::lat1);
  t.field("lon1", &SaveManager::lon1).field("locImage1", &SaveManager::locImage1);
  t.field("locString1", &SaveManager::locString1).field("isImage1", &SaveManager::isImage1);
  t.field("scene2", &SaveManager::scene2).field("title2", &SaveManager::title2).field("point2", &SaveManager::point2);
  t.field("ar2", &SaveManager::ar2).field("tScene2", &SaveManager::tScene2).field("lat2", &SaveManager::lat2);
  t.field("lon2", &SaveManager::lon2).field("locImage2", &SaveManager::locImage2);
  t.field("locString2", &SaveManager::locString2);
  t.field("spellImage1", &SaveManager::spellImage1).field("spellAnswer1", &SaveManager::spellAnswer1);
  t.field("spellClear1", &SaveManager::spellClear1).field("spellBoard1", &SaveManager::spellBoard1);
  t.field("spellLoc1", &SaveManager::spellLoc1).field("spellImage2", &SaveManager::spellImage2);
  t.field("spellLoc2", &SaveManager::spellLoc2).field("spellDes3", &SaveManager::spellDes3);
  t.field("spellImage3", &SaveManager::spellImage3).field("spellLoc3", &SaveManager::spellLoc3);
  t.field("isImage2", &SaveManager::isImage2);
  t.field("scene3", &SaveManager::scene3).field("title3", &SaveManager::title3).field("point3", &SaveManager::point3);
  t.field("ar3", &SaveManager::ar3).field("tScene3", &SaveManager::tScene3).field("lat3", &SaveManager::lat3);
  t.field("lon3", &SaveManager::lon3).field("endTag3", &SaveManager::endTag3);
  t.field("locImage3", &SaveManager::locImage3).field("locString3", &SaveManager::locString3);
  t.field("isImage3", &SaveManager::isImage3);
  t.field("scene4", &SaveManager::scene4).field("title4", &SaveManager::title4).field("point4", &SaveManager::point4);
  t.field("ar4", &SaveManager::ar4).field("tScene4", &SaveManager::tScene4).field("lat4", &SaveManager::lat4);
  t.field("lon4", &SaveManager::lon4).field("locImage4", &SaveManager::locImage4);
  t.field("locString4", &SaveManager::locString4).field("isImage4", &SaveManager::isImage4);
  t.field("scene5", &SaveManager::scene5).field("title5", &SaveManager::title5).field("point5", &SaveManager::point5);
  t.field("ar5", &SaveManager::ar5).field("tScene5", &SaveManager::tScene5).field("lat5", &SaveManager::lat5);
  t.field("lon5", &SaveManager::lon5).field("locImage5", &SaveManager::locImage5);
  t.field("locString5", &SaveManager::locString5).field("isImage5", &SaveManager::isImage5);
  t.field("scenes", &SaveManager::scenes).field("titles", &SaveManager::titles).field("points", &SaveManager::points);
  t.field("ars", &SaveManager::ars).field("tscenes", &SaveManager::tscenes).field("lats", &SaveManager::lats);
  t.field("lons", &SaveManager::lons).field("isFirst", &SaveManager::isFirst);
  t.field("randomInt", &SaveManager::randomInt).field("currentScene", &SaveManager::currentScene);
  t.field("currentStage", &SaveManager::currentStage).field("savedScene", &SaveManager::savedScene);
  t.field("savedTScene", &SaveManager::savedTScene);
  // Only these two are registered as operations; setMission(), fillStageLists() and
  // ensureStageLists() are called from C++ code.
  t.op("GameStart", &SaveManager::GameStart).op("SaveScene", &SaveManager::SaveScene);
}

}  // namespace horror
