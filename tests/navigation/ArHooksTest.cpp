/*
 * Checks what happens when an AR tag comes into view or is lost, using a simulated tracker in
 * place of a camera. One fixture has a router naming the mission's tag, targets armed by that name
 * and a gauge that asks for the mission scene; the other has a tag whose content runs a flowchart
 * block before or after a gauge. Tests switch a tag's visibility, step the engine at 60 steps a
 * second, and read active states, gauge progress and log lines.
 */
#include <gtest/gtest.h>

#include "support/TestEngine.h"
#include "navigation/ARtageted_Game.h"
#include "navigation/ARtargeted.h"
#include "navigation/LightBtn.h"
#include "platform/simulated/SimulatedArTracker.h"
#include "platform/components/flowchart/Flowchart.h"
#include "platform/components/ui/Image.h"
#include "progress/SceneMgr.h"

namespace horror::test {
namespace {

// An AR scene: the router, and two tag targets (inactive as authored) whose
// content carries the gauge that opens the mission scene.
class ArScene : public ::testing::Test {
 protected:
  void SetUp() override {
    tracker = installSimulatedArTracker(*e);
    loadText(*e, R"({"objects": [
      {"name": "Router", "components": [{"type": "SceneMgr", "_toScene": "Mission", "_targetAR": "Tag_03"}]},
      {"name": "Tags", "components": [{"type": "ARtags", "objs": ["T1", "T3", "T3b"],
                                       "codes": ["Tag_01", "Tag_03", "Tag_03"]}]},
      {"name": "T1", "active": false, "components": [{"type": "ImageTarget", "targetName": "Tag_01"}],
       "children": [{"name": "Ghost1", "components": [{"type": "ARtargeted"}]}]},
      {"name": "T3", "active": false, "components": [{"type": "ImageTarget", "targetName": "Tag_03"}],
       "children": [{"name": "Ghost", "components": [{"type": "ARtargeted", "fill": "Gauge"}]}]},
      {"name": "T3b", "active": false, "components": [{"type": "ImageTarget", "targetName": "Tag_03"}],
       "children": [{"name": "Other"}]},
      {"name": "Gauge", "components": [{"type": "Image", "fillAmount": 0}]}]})");
    // Arming happens in this first step: the targets with the router's tag become active although
    // they were authored inactive.
    e->step();
  }
  // Adding 0.5 rounds to the nearest step, so a product that lands just under a whole number does
  // not lose one: 0.4 s gives 24 steps.
  void seconds(double s) { steps(*e, static_cast<int>(s * 60 + 0.5)); }
  // The test has no scene called Mission, so the log line about the failed lookup is the proof
  // that it was requested.
  bool sceneRequested() { return logged(*e, "scene not found: Mission"); }
  std::unique_ptr<Engine> e = makeEngine();
  std::shared_ptr<SimulatedArTracker> tracker;
};

TEST_F(ArScene, ArmsOnlyTheMissionsTags) {
  // findAny also returns inactive objects, while find gives nothing for an object that is inactive
  // or under an inactive parent. The checks below rely on that difference.
  EXPECT_FALSE(e->findAny("T1")->activeSelf());
  EXPECT_TRUE(e->find("T3"));
  EXPECT_TRUE(e->find("T3b"));  // two entries with the mission's tag: both armed
  EXPECT_TRUE(tracker->armed("Tag_03"));
  EXPECT_FALSE(tracker->armed("Tag_01"));
  // Content is hidden until its tag is tracked; an unarmed tag is never tracked.
  EXPECT_FALSE(e->find("Ghost"));
  tracker->setInView("Tag_01", true);
  e->step();
  EXPECT_FALSE(tracker->tracked("Tag_01"));
  EXPECT_FALSE(e->find("Ghost1"));
  tracker->setInView("Tag_03", true);
  e->step();
  EXPECT_TRUE(e->find("Ghost"));
  EXPECT_TRUE(e->find("Other"));
  tracker->setInView("Tag_03", false);
  e->step();
  EXPECT_FALSE(e->find("Ghost"));
}

TEST_F(ArScene, GaugeRestartsWhenTheTagIsLost) {
  tracker->setInView("Tag_03", true);
  seconds(1.5);
  auto* gauge = e->findAny("Ghost")->getComponent<ARtargeted>();
  EXPECT_GT(gauge->progress(), 1.3f);
  EXPECT_EQ(e->find("Gauge")->getComponent<Image>()->fillAmount, 1.0f);  // full half-way
  tracker->setInView("Tag_03", false);
  seconds(0.5);
  tracker->setInView("Tag_03", true);
  e->step();
  EXPECT_LT(gauge->progress(), 0.25f);
  // With the step above this makes about 1.8 s, short of the 2 s needed; the next 0.4 s passes it.
  // Had the earlier 1.5 s been kept, the scene would have been requested during this wait.
  seconds(1.8);
  EXPECT_FALSE(sceneRequested());
  seconds(0.4);
  EXPECT_TRUE(sceneRequested());
}

// A mission scene's tag content with its flowchart; the tag is armed as authored.
class ArGame : public ::testing::Test {
 protected:
  // The settings are pasted into the middle of the component's JSON object, so a non-empty string
  // must begin with a comma.
  void load(const std::string& settings) {
    tracker = installSimulatedArTracker(*e);
    loadText(*e, R"({"objects": [
      {"name": "Flowchart", "components": [{"type": "Flowchart", "variables": {"seen": {"type": "bool", "value": false}},
        "blocks": [{"name": "Found", "commands": [{"log": "FOUND"}]}]}]},
      {"name": "Target", "components": [{"type": "ImageTarget", "targetName": "Tag_05"}],
       "children": [{"name": "Content", "components": [{"type": "ARtageted_Game", "targetBlock": "Found")" +
                     settings + R"(},
         {"type": "ARtageted_flowchart", "fc": "Flowchart", "targetBlock": "Found", "targetBool": "seen"}]}]}]})");
    e->step();
  }
  int found() {
    int n = 0;
    for (auto& l : e->log().captured()) n += l == "FOUND";
    return n;
  }
  void show(bool on) {
    tracker->setInView("Tag_05", on);
    // The step is part of the switch, so the recognition or loss has been handled when show()
    // returns.
    e->step();
  }
  std::unique_ptr<Engine> e = makeEngine();
  std::shared_ptr<SimulatedArTracker> tracker;
};

// ARtageted_flowchart adds one "FOUND" at each recognition; counts below include it.
TEST_F(ArGame, FillFirstRunsTheBlockAfterTwoSeconds) {
  load("");
  show(true);
  EXPECT_TRUE(e->find("Flowchart")->getComponent<Flowchart>()->getBooleanVariable("seen"));
  EXPECT_EQ(found(), 1);
  steps(*e, 60);
  show(false);  // lost before the gauge is full: the block has not run
  show(true);
  // The second recognition has brought the count to 2. These 110 steps are about 1.8 s, so the
  // gauge is not yet full; the 20 after them pass 2 s and the block adds the third. If the first
  // 60 steps still counted, it would have run by now.
  steps(*e, 110);
  EXPECT_EQ(found(), 2);
  steps(*e, 20);
  EXPECT_EQ(found(), 3);
}

TEST_F(ArGame, BlockFirstRunsAtEveryRecognition) {
  load(R"(, "isFlowchartFirst": true, "fc": "Flowchart")");
  show(true);
  // One from each component at recognition. The 200 steps that follow, over 3 s, add nothing, so a
  // full gauge does not run the block again.
  EXPECT_EQ(found(), 2);
  steps(*e, 200);
  EXPECT_EQ(found(), 2);
  show(false);
  show(true);
  EXPECT_EQ(found(), 4);
}

TEST_F(ArGame, GaugeOnlyAndEmptyGauge) {
  load(R"(, "isBlock": false)");
  show(true);
  steps(*e, 200);
  EXPECT_EQ(found(), 1);
  auto* game = e->find("Content")->getComponent<ARtageted_Game>();
  EXPECT_GE(game->progress(), 2.0f);

  auto e2 = makeEngine();
  // Puts a fresh engine into the member that load() and found() use, so the count starts again
  // from zero.
  e.swap(e2);
  load(R"(, "enableMaxTime": 0, "fc": "Flowchart")");
  show(true);
  // A maximum time of 0 makes the block run in the recognition step itself, next to the other
  // component's.
  EXPECT_EQ(found(), 2);  // at once, no gauge step
}

TEST(LightBtn, TogglesTheTorchAndTheLook) {
  auto e = makeEngine();
  auto tracker = installSimulatedArTracker(*e);
  loadText(*e, R"({"objects": [{"name": "Torch", "components": [{"type": "Image"},
    {"type": "LightBtn"}]}]})");
  auto* btn = e->find("Torch")->getComponent<LightBtn>();
  // The order matters: the first sprite is the look for off, the second for on. The torch starts
  // off, so the first press must show the second one.
  btn->sprites = {Asset{"off.png", {}}, Asset{"on.png", {}}};
  auto* image = e->find("Torch")->getComponent<Image>();
  const struct {
    bool torch;
    const char* sprite;
  } presses[] = {{true, "on.png"}, {false, "off.png"}};
  for (auto& p : presses) {
    btn->ToggleLight();
    EXPECT_EQ(tracker->torch(), p.torch);
    EXPECT_EQ(btn->isOn, p.torch);
    EXPECT_EQ(image->sprite.path, p.sprite);
  }
}

}  // namespace
}  // namespace horror::test
