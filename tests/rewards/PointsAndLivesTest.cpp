/*
 * Runs the reward counter, the score labels, the hearts and the failure object in loaded scenes
 * and checks what they show and store. Components are looked up by their path in the scene, while
 * score, lives and stage are read and set through gm(), sm() and the store. Loading the mission
 * again gives a fresh counter but keeps those three, which is how the tests tell effects that may
 * happen once from those that repeat. Many effects appear only after a frame has run, so changes
 * are followed by frames(1) before the check.
 */
#include "support/RunFixture.h"
#include "platform/components/flowchart/Flowchart.h"
#include "platform/components/ui/Button.h"
#include "platform/components/ui/Text.h"
#include "rewards/HeartUI.h"
#include "rewards/PointEarn.h"
#include "rewards/PointUI.h"
#include "rewards/ScoreText.h"

namespace horror::test {

class PointsAndLivesTest : public RunFixture {
 protected:
  void mission() {
    ASSERT_TRUE(engine->loadSceneNow("Test.Mission"));
    frames(1);
  }
  PointEarn& reward() { return component<PointEarn>("Canvas/Reward"); }
  Button& claim() { return component<Button>("Canvas/Reward/Claim"); }
  std::string shown(const std::string& path) { return component<Text>(path).text; }
  // The counter's texts, one per change, until the claim button is enabled.
  std::vector<std::string> countUp() {
    // Samples the text before each frame and keeps it only when it differs from the last one. The
    // check after the loop catches the text that appeared together with the enabled button. The
    // button must still be disabled after EarnPoint, or nothing is sampled and back() has no
    // element. The cap of 600 frames ends a counter that never finishes.
    std::vector<std::string> seen;
    reward().EarnPoint();
    for (int i = 0; i < 600 && !claim().interactable; ++i) {
      if (seen.empty() || seen.back() != shown("Canvas/Reward/Points")) seen.push_back(shown("Canvas/Reward/Points"));
      frames(1);
    }
    if (seen.back() != shown("Canvas/Reward/Points")) seen.push_back(shown("Canvas/Reward/Points"));
    return seen;
  }
};

TEST_F(PointsAndLivesTest, CounterRunsUpInStepsAndEndsOnTheTarget) {
  struct Case {
    int target, speed;
    std::vector<std::string> texts;
  };
  std::vector<std::string> by7, by10;
  // Steps of 7 give 7 to 98, then 105, which is shown before the counter settles on 100. Steps of
  // 10 meet 100 exactly, so that list has no correction at its end.
  for (int p = 7; p < 100; p += 7) by7.push_back(std::to_string(p) + "P");
  by7.push_back("105P");
  by7.push_back("100P");
  for (int p = 10; p <= 100; p += 10) by10.push_back(std::to_string(p) + "P");
  for (const Case& c : {Case{100, 7, by7}, Case{100, 10, by10}}) {
    mission();
    reward().targetPoint = c.target;
    reward().speed = c.speed;
    EXPECT_FALSE(claim().interactable);
    EXPECT_EQ(countUp(), c.texts) << "speed " << c.speed;
    EXPECT_TRUE(claim().interactable);
    EXPECT_EQ(reward().point(), c.target);
  }
}

TEST_F(PointsAndLivesTest, StageAdvanceAndQuizCountHappenOncePerScene) {
  store->setInt("QuizCount", 4);
  mission();
  sm().currentStage = 1;
  // The second call in the same scene must change nothing: the stage goes from 1 to 2 and the
  // count from 4 to 5, once.
  reward().EarnPoint();
  reward().EarnPoint();
  EXPECT_EQ(sm().currentStage, 2);
  EXPECT_EQ(store->getString("Test.Mission"), "EP");
  EXPECT_EQ(store->getInt("QuizCount"), 5);
  // The scene replayed: the count-up runs again, from zero, but nothing advances.
  mission();
  countUp();
  EXPECT_TRUE(claim().interactable);
  EXPECT_EQ(sm().currentStage, 2);
  EXPECT_EQ(store->getInt("QuizCount"), 5);
}

TEST_F(PointsAndLivesTest, ClaimAddsThePointsOncePerSceneEvenAfterReplay) {
  mission();
  gm().score = 20;
  countUp();
  reward().SendPoint();
  EXPECT_FALSE(claim().interactable);
  // The second claim must add nothing: 20 + 100 stays 120.
  reward().SendPoint();
  EXPECT_EQ(gm().score, 120);
  EXPECT_EQ(store->getString("Test.MissionPoint"), "earned");
  EXPECT_EQ(store->getString("01.TitlePoint"), "earned");
  mission();
  countUp();
  reward().SendPoint();
  EXPECT_EQ(gm().score, 120);
}

TEST_F(PointsAndLivesTest, ClaimDuringTheCountUpAddsTheValueShown) {
  mission();
  reward().EarnPoint();  // 7P at once
  frames(2);             // one more step after 0.02 s
  ASSERT_EQ(shown("Canvas/Reward/Points"), "14P");
  reward().SendPoint();
  EXPECT_EQ(gm().score, 14);
}

TEST_F(PointsAndLivesTest, ACounterThatCannotMoveShowsTheTargetAtOnce) {
  mission();
  reward().speed = 0;
  reward().EarnPoint();
  EXPECT_EQ(shown("Canvas/Reward/Points"), "100P");
  EXPECT_TRUE(claim().interactable);
  EXPECT_TRUE(logContains("speed must be above 0"));
}

TEST_F(PointsAndLivesTest, ScoreLabelsShowTheScoreEveryFrame) {
  mission();
  for (int score : {0, 250, -5}) {
    gm().score = score;
    frames(1);
    EXPECT_EQ(shown("Canvas/Score"), std::to_string(score) + "P");
    EXPECT_EQ(shown("Canvas/Total"), "총 " + std::to_string(score) + "P를 보유 중입니다.");
  }
}

TEST_F(PointsAndLivesTest, ScoreTextEndsTheRunAndHandsOverTheScore) {
  load(R"({"objects": [{"name": "Flowchart", "components": [{"type": "Flowchart",
            "variables": {"Score": {"type": "int"}}}, {"type": "ScoreText", "fc": "Flowchart"}]}]})",
       "05.Ending");
  frames(1);
  gm().score = 730;
  component<ScoreText>("Flowchart").SetScore();
  EXPECT_EQ(store->getString("GameEnd"), "True");
  EXPECT_EQ(component<Flowchart>("Flowchart").getIntegerVariable("Score"), 730);
}

TEST_F(PointsAndLivesTest, HeartsFollowTheLives) {
  mission();
  // The order of the cases matters: 4 follows 1 and must still show one heart, -1 follows 0 and
  // must show none.
  struct Case {
    int life;
    std::vector<bool> shown;
  };
  // 4 and -1 do not come from play: the hearts keep the previous case's state.
  for (const Case& c : {Case{3, {1, 1, 1}}, Case{1, {1, 0, 0}}, Case{4, {1, 0, 0}}, Case{0, {0, 0, 0}},
                        Case{-1, {0, 0, 0}}, Case{2, {1, 1, 0}}}) {
    gm().life = c.life;
    frames(1);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(engine->findAny("Canvas/Hearts/Heart" + std::to_string(i + 1))->activeSelf(), c.shown[i])
          << "life " << c.life << " heart " << i + 1;
  }
}

TEST_F(PointsAndLivesTest, EachFailureCostsALifeAndTenPointsAndTheLastOneLeadsToTheRoulette) {
  // The score may fall below zero, 5 - 10 = -5, but lives stop at 0: a failure with none left
  // still costs ten points.
  struct Case {
    int life, score;
    int lifeAfter, scoreAfter;
    bool dead, roulette;
  };
  for (const Case& c :
       {Case{3, 50, 2, 40, false, false}, Case{1, 5, 0, -5, true, true}, Case{0, 0, 0, -10, true, true}}) {
    mission();
    gm().life = c.life;
    gm().score = c.score;
    gm().isDead = c.life == 0;
    // The failure object of the scene, shown by the flowchart.
    component<Flowchart>("Flowchart").executeBlock("Fail");
    EXPECT_EQ(gm().life, c.lifeAfter);
    EXPECT_EQ(gm().score, c.scoreAfter);
    EXPECT_EQ(gm().isDead, c.dead);
    // The penalty is checked before this frame because it applies at once; the change to the
    // roulette is checked after it.
    frames(1);
    EXPECT_EQ(engine->activeSceneName(), c.roulette ? "00.Roulette" : "Test.Mission") << "life " << c.life;
  }
}

TEST_F(PointsAndLivesTest, ShowingTheFailureObjectAgainCostsAnotherLife) {
  mission();
  GameObject* damage = engine->findAny("Canvas/Damage");
  damage->setActive(true);
  damage->setActive(false);
  // Each showing costs a life and ten points and hiding costs nothing, so two showings leave 3 - 2
  // = 1 life and -20 points.
  damage->setActive(true);
  EXPECT_EQ(gm().life, 1);
  EXPECT_EQ(gm().score, -20);
  frames(1);
  EXPECT_FALSE(engine->findAny("Canvas/Hearts/Heart2")->activeSelf());
}

}  // namespace horror::test
