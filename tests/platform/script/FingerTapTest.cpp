// A play script taps as a hand does: while one finger holds the plank aside, only
// another finger can tap (the talisman under it); a tap with no finger is refused.
#include <gtest/gtest.h>

#include "support/TestEngine.h"
#include "platform/core/WorldTransform.h"
#include "platform/script/Script.h"

namespace horror {
namespace {

// An orthographic camera 5 units high: a world unit is 128 canvas pixels. The plank
// covers the talisman at the centre (canvas 360, 640; touch 360, 640).
constexpr const char* kAltar = R"({"objects":[
  {"name":"Cam","tag":"MainCamera","position":[0,0,-10],"components":[{"type":"Camera","orthographic":true,"orthographicSize":5}]},
  {"name":"Talisman","components":[{"type":"BoxCollider2D","size":[0.6,0.9],"isTrigger":true},
    {"type":"ClickToOpen","targetBlock":"Talisman","fc":"Flowchart"}]},
  {"name":"Plank","components":[{"type":"Rigidbody2D","bodyType":"kinematic"},{"type":"BoxCollider2D","size":[1.4,1.4]},
    {"type":"MultiDrag"}]},
  {"name":"Flowchart","components":[{"type":"Flowchart","blocks":[{"name":"Talisman","commands":[{"log":"TALISMAN"}]}]}]}]})";

class FingerTap : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_ = test::engineWith(kAltar);
    engine_->step();
    host_.e = engine_.get();
  }
  StepResult run(const std::string& line) {
    auto parsed = parseScriptLine(line, 1);
    if (auto* err = std::get_if<std::string>(&parsed)) return "parse: " + *err;
    return runScriptLine(std::get<ScriptLine>(parsed), host_);
  }
  int talismans() const {
    int n = 0;
    for (auto& l : engine_->log().captured()) n += l.find("TALISMAN") != std::string::npos;
    return n;
  }
  float plankX() { return worldPosition(*engine_->find("Plank")).x; }

  std::unique_ptr<Engine> engine_;
  struct : ScriptHost {
    Engine* e = nullptr;
    Engine& engine() override { return *e; }
    void restart() override {}
  } host_;
};

TEST_F(FingerTap, AnotherFingerTapsWhatTheHeldOneUncovered) {
  // The plank lies on the talisman: a tap there reaches the plank, not the talisman.
  EXPECT_EQ(run("tapat 360 640"), std::nullopt);
  EXPECT_EQ(talismans(), 0);

  ASSERT_EQ(run("touch 1 began 360 640"), std::nullopt);
  for (int x = 392; x <= 616; x += 32) {  // in short steps, as a finger drags
    ASSERT_EQ(run("touch 1 moved " + std::to_string(x) + " 640"), std::nullopt);
    ASSERT_EQ(run("frames 1"), std::nullopt);
  }
  ASSERT_EQ(run("frames 2"), std::nullopt);  // the body's move lands on a physics step
  EXPECT_NEAR(plankX(), 2.0f, 0.05f);

  const std::string held = "finger 1 is held: tap with another finger (tapat X Y finger 2) or lift it first (touch 1 ended X Y)";
  EXPECT_EQ(run("tapat 360 640"), held);
  EXPECT_EQ(run("tap Talisman"), held);
  EXPECT_EQ(run("tapat 360 640 finger 1"), "finger 1 is already down (touch 1 ended X Y lifts it)");
  EXPECT_EQ(talismans(), 0);
  EXPECT_NEAR(plankX(), 2.0f, 0.05f);  // nothing was lifted

  // The second finger goes down on the talisman, and its lift taps it before the
  // plank goes back (a lifting finger sends it back, as any does).
  EXPECT_EQ(run("tapat 360 640 finger 2"), std::nullopt);
  EXPECT_EQ(talismans(), 1);
  EXPECT_NEAR(plankX(), 0.0f, 1e-4f);
  EXPECT_TRUE(engine_->input().fingerDown(1));
  EXPECT_FALSE(engine_->input().fingerDown(2));

  ASSERT_EQ(run("touch 1 ended 616 640"), std::nullopt);
  EXPECT_EQ(run("tapat 360 640"), std::nullopt);  // nothing held: a tap again
  EXPECT_EQ(talismans(), 1);
}

TEST(FingerTapParse, MalformedFingerClausesAreRefusedWhenTheScriptIsRead) {
  for (const char* line : {"tapat 1 2 finger", "tapat 1 2 hand 2", "tapat 1 2 finger 0", "tapat 1 2 finger x"})
    EXPECT_TRUE(std::holds_alternative<ScriptError>(parseScript(line, "t.script"))) << line;
  EXPECT_TRUE(std::holds_alternative<Script>(parseScript("tapat 1 2 finger 3", "t.script")));
}

}  // namespace
}  // namespace horror
