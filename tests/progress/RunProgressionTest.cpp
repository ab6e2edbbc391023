/*
 * Plays through a team's run: the mission order is drawn or resumed, saved, carried to navigation
 * and followed to the ending. Tests start with boot() alone or with downloaded(), which gives a
 * known order, then set fields on the managers and call one move. Results are read from the store,
 * the log, the managers and the active scene. Moves take effect on a later frame, so each check of
 * the active scene comes after frames(1).
 */
#include <set>

#include "support/TitleFixture.h"
#include "progress/CameraBtn.h"
#include "progress/SceneChanger.h"

namespace horror::test {

class RunProgressionTest : public TitleFixture {
 protected:
  SaveManager& sm() { return *SaveManager::instance; }
  SceneMgr& mgr() { return *SceneMgr::instance; }
  // Looked up on each call, and usable only while the open scene has Canvas/Form; after a move to
  // navigation the tests go through Canvas/Nav.
  SceneChanger& changer() { return *engine->find("Canvas/Form")->getComponent<SceneChanger>(); }
  GameManager& gm() { return *GameManager::instance; }
  // A run with its course downloaded: order 3, 1, 4, 2, 5.
  void downloaded() {
    // A new store for each call keeps repeated calls within one test independent. The keys must be
    // in it before boot().
    store = std::make_shared<CountingStore>();
    const int order[5] = {3, 1, 4, 2, 5};
    for (int i = 0; i < 5; ++i) store->setInt("stages[" + std::to_string(i) + "]", order[i]);
    store->setString("isFirstGame", "false");
    store->setString("secret_code", "abc123");
    boot();
    ASSERT_TRUE(runUntil([&] { return course().isChecked.load(); }));
  }
};

TEST_F(RunProgressionTest, EveryOrderOccursAndTheFinalMissionComesLast) {
  boot();
  frames(1);
  std::set<std::vector<int>> seen;
  // If all 24 orders are equally likely, 400 draws miss one of them about once in a million runs.
  for (int draw = 0; draw < 400; ++draw) {
    // Set again for each draw, because GameStart reads the stored order back when the run is not a
    // first one.
    sm().isFirst = true;
    sm().GameStart();  // the candidates are refilled before each draw
    std::vector<int> first4(sm().stages.begin(), sm().stages.begin() + 4);
    EXPECT_TRUE(std::is_permutation(first4.begin(), first4.end(), std::vector<int>{1, 2, 3, 4}.begin()));
    EXPECT_EQ(sm().stages[4], 5);
    EXPECT_EQ(sm().tscenes[4], sm().tScene5);
    seen.insert(first4);
  }
  // Four missions can be ordered in 4! = 24 ways.
  EXPECT_EQ(seen.size(), 24u);
}

TEST_F(RunProgressionTest, ResumedOrderIsReadBackAndNothingIsWritten) {
  downloaded();
  EXPECT_EQ(sm().stages, (std::vector<int>{3, 1, 4, 2, 5}));
  // Titles and points are indexed by place in the run, not by mission number: place 0 holds
  // mission 3, and points[3] belongs to mission 2.
  EXPECT_EQ(sm().titles[0], "비디오 미션");
  EXPECT_EQ(sm().points[3], 300);
  int before = store->writes;
  store->setString("savedScene", "03.Spell");
  // Taken again so that the test's own setString above is not counted against GameStart.
  before = store->writes;
  sm().GameStart();
  EXPECT_EQ(store->writes, before);
  EXPECT_EQ(sm().savedScene, "03.Spell");
  EXPECT_FALSE(sm().isFirst);
}

TEST_F(RunProgressionTest, MissingStageKeysLeaveThoseStagesAsTheyWere) {
  downloaded();
  sm().titles[1] = "kept";
  // 0 is no mission number, so GameStart passes over place 1 but still fills place 2 with mission
  // 4.
  store->setInt("stages[1]", 0);
  sm().GameStart();
  EXPECT_EQ(sm().titles[1], "kept");
  EXPECT_EQ(sm().titles[2], "추리 미션");
}

TEST_F(RunProgressionTest, SaveSceneStoresTheSavePoint) {
  downloaded();
  struct Case {
    int stage;
    const char* tscene;
  };
  // Stage 2 is mission 4 and stage 0 is mission 3. Stage 5 lies past the last place, 4, and gives
  // the ending.
  for (Case c : {Case{2, "03.Puzzle"}, Case{0, "03.Mugoonghwa"}, Case{5, "05.Ending"}}) {
    sm().currentStage = c.stage;
    sm().currentScene = "00.GPS";
    changer().SceneSave();
    EXPECT_EQ(store->getString("savedScene"), "00.GPS");
    EXPECT_EQ(store->getString("savedTScene"), c.tscene) << c.stage;
    EXPECT_EQ(store->getInt("currentStage"), c.stage);
  }
}

TEST_F(RunProgressionTest, LeavingForNavigationCarriesTheStageContext) {
  downloaded();
  sm().currentStage = 3;  // mission 2, the spell mission
  changer().SceneChange_GPS_Save();
  EXPECT_EQ(store->getString("isFirstGame"), "false");
  EXPECT_TRUE(logHas("SCENECHANGE NAME: 주문 미션03.Spell"));
  EXPECT_EQ(mgr()._toScene, "03.Spell");
  EXPECT_EQ(mgr()._targetAR, "Tag_04");
  EXPECT_EQ(mgr()._targetQR, "Tag_04");
  EXPECT_EQ(mgr()._missionPoint, 300);
  EXPECT_DOUBLE_EQ(mgr()._targetLat, 37.106846);
  frames(1);
  EXPECT_EQ(engine->activeSceneName(), "00.GPS");

  // Back to navigation keeps the context and refreshes only the point.
  mgr()._missionTitle = "as it was";
  // The changed title and latitude tell the two kinds of field apart: the title must survive
  // Return_GPS, the latitude must be read again from lats[3].
  sm().lats[3] = 1.5;
  auto* nav = engine->find("Canvas/Nav")->getComponent<SceneChanger>();
  nav->Return_GPS();
  EXPECT_EQ(mgr()._missionTitle, "as it was");
  EXPECT_DOUBLE_EQ(mgr()._targetLat, 1.5);
  EXPECT_EQ(mgr()._toScene, "03.Spell");

  // After the final mission both moves lead to the ending.
  frames(1);
  sm().currentStage = 5;
  // Looked up afresh, since the frame above may have replaced the scene that nav belonged to.
  engine->find("Canvas/Nav")->getComponent<SceneChanger>()->Return_GPS();
  frames(1);
  EXPECT_EQ(engine->activeSceneName(), "05.Ending");
}

TEST_F(RunProgressionTest, StartButtonHasThreeOutcomes) {
  struct Case {
    const char* gameEnd;
    const char* savedScene;
    const char* opens;
  };
  // The match on "True" is case-sensitive and wins over the save point; "true" falls through to
  // savedScene.
  const Case cases[] = {{"True", "00.GPS", "05.Ending"},
                        {"true", "00.GPS", "00.GPS"},
                        {"", "03.Nonsense", "03.Nonsense"},
                        {"", "", "01.Title"}};  // no save point: the title stays
  for (const auto& c : cases) {
    downloaded();
    store->setString("GameEnd", c.gameEnd);
    sm().savedScene = c.savedScene;
    // Emptied so that the "false" expected below can only come from the button's move to
    // navigation.
    store->setString("isFirstGame", "");
    changer().StartGameSceneChange();
    frames(1);
    EXPECT_EQ(engine->activeSceneName(), c.opens) << c.gameEnd << "/" << c.savedScene;
    if (std::string(c.opens) == "00.GPS") {
      EXPECT_EQ(store->getString("isFirstGame"), "false");
      EXPECT_EQ(mgr()._toScene, sm().tscenes[0]);
    }
  }
}

TEST_F(RunProgressionTest, RouterMoves) {
  downloaded();
  mgr()._toScene = "03.Puzzle";
  // The target is used up by the move, which is why a second call has nowhere to go.
  mgr().CameraToScene();
  EXPECT_EQ(mgr()._toScene, "");
  frames(1);
  EXPECT_EQ(engine->activeSceneName(), "03.Puzzle");
  mgr().CameraToScene();  // empty: the scene stays
  frames(1);
  EXPECT_EQ(engine->activeSceneName(), "03.Puzzle");
  sm().savedTScene = "03.Spell";
  mgr().SceneChange_SaveT();
  frames(1);
  EXPECT_EQ(engine->activeSceneName(), "03.Spell");
  CameraBtn& btn = engine->find("Canvas/Nav")->addComponent<CameraBtn>();
  btn.targetQR = "Tag_02";
  btn.QRbtn();  // "00.QR" is no scene here: the current one stays
  frames(1);
  EXPECT_EQ(engine->activeSceneName(), "03.Spell");
}

TEST_F(RunProgressionTest, RunStatePerFrame) {
  boot();
  frames(1);
  EXPECT_EQ(gm().life, 3);
  EXPECT_EQ(store->getInt("life"), 3);
  gm().score = -20;
  // Life 0 marks the player dead on the next frame, while a negative score is stored as it is.
  gm().life = 0;
  frames(1);
  EXPECT_TRUE(gm().isDead);
  EXPECT_EQ(store->getInt("score"), -20);
  struct Case {
    int life, heal, want;
  };
  // Healing adds to life and stops at 3: 2 + 2 gives 3, 0 + 2 gives 2.
  for (Case c : {Case{2, 2, 3}, Case{0, 2, 2}, Case{1, 1, 2}, Case{3, 5, 3}}) {
    gm().life = c.life;
    gm().isDead = true;
    gm().Ressurection(c.heal);
    EXPECT_EQ(gm().life, c.want);
    EXPECT_FALSE(gm().isDead);
  }
  store->setString("secret_code", "abc123");
  gm().score = 440;
  gm().ResetDate();
  EXPECT_EQ(store->getString("secret_code"), "");
  EXPECT_EQ(store->getInt("life"), 3);
  // The score reaches the store with the frame, so 440 shows that the value in memory outlived the
  // reset.
  frames(1);
  EXPECT_EQ(store->getInt("score"), 440);  // a data reset does not clear the score
}

}  // namespace horror::test
