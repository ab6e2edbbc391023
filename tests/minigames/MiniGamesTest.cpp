/*
 * Checks three sensor-driven components, each in a small scene written as JSON in the test.
 * Scripted sensors give the readings and step() advances the engine one frame at a time, so a
 * reading has to be set before the step that should see it. Results are read from a label, from
 * the camera's rotation, from the component's flags, or from log lines that Flowchart blocks write
 * when a component runs them.
 */
#include <gtest/gtest.h>

#include "support/TestEngine.h"
#include "minigames/BearGyro.h"
#include "minigames/GyroCamera.h"
#include "minigames/ShakeCoke.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneLoader.h"
#include "platform/simulated/ScriptedSensors.h"
#include "platform/components/ui/Text.h"

namespace horror {
namespace {

using test::engineWith;

// Goes last in a scene's object list: the callers open the list before it and close it after it.
// Each block writes one log line, so counting that line tells how often the block ran.
constexpr const char* kFlow = R"({"name":"Flowchart","components":[{"type":"Flowchart",
  "blocks":[{"name":"GyroComplete","commands":[{"log":"upright"}]},
            {"name":"ShakeComplete02","commands":[{"log":"shaken"}]}]}]})";

// Compares whole lines, so "Door" does not count a longer line that contains it.
int count(const Engine& e, const std::string& line) {
  int n = 0;
  for (auto& l : const_cast<Engine&>(e).log().captured()) n += l == line;
  return n;
}

TEST(GyroCameraTest, GuideLinesByNameAndContactKind) {
  auto e = engineWith(R"({"objects":[{"name":"Cam","components":[{"type":"GyroCamera","guideText":"Guide"}]},
                         {"name":"Guide","components":[{"type":"Text","text":"start"}]},
                         {"name":"Door"},{"name":"Laptop_white_off"},{"name":"chest03"},{"name":"Vase"}]})");
  e->step();
  auto* g = e->findAny("Cam")->getComponent<GyroCamera>();
  auto* text = e->find("Guide")->getComponent<Text>();
  auto touch = [&](const char* name, bool trigger) {
    g->onContactStay(Contact{Contact::Dimension::Three, trigger, e->find(name)->ref()});
  };

  touch("Door", false);
  EXPECT_EQ(text->text, "start");  // before RayStarted
  EXPECT_EQ(count(*e, "Door"), 0);
  g->RayStarted();
  struct Case {
    const char* name;
    bool trigger;
    const char* shows;  // nullptr: unchanged
  } cases[] = {
      {"Door", false, "문 밖으로 나가고 싶다면 책상 위의 상자에 들어 있는 열쇠를 찾아라"},
      {"Vase", false, nullptr},
      {"chest03", true, nullptr},  // triggers check only the laptop
      {"Laptop_white_off", true, "비밀번호를 찾고 노트북을 터치하여 입력하라, 비밀번호는 방의 왼쪽과 오른쪽 벽에 있다"},
      {"chest03", false,
       "상자를 터치하여 상자의 암호를 입력하라, 암호를 입력하면 상자가 열리고 열쇠를 얻을 수 있을 것이다"},
  };
  // The rows share one label and run in order: the Vase row and the chest03 trigger row must leave
  // the first row's Door line standing, so moving a row changes what it proves.
  for (auto& c : cases) {
    std::string before = text->text;
    touch(c.name, c.trigger);
    EXPECT_EQ(text->text, c.shows ? c.shows : before) << c.name << (c.trigger ? " trigger" : " solid");
  }
  EXPECT_EQ(count(*e, "Door"), 1);
  EXPECT_EQ(count(*e, "Laptop_white_off"), 0);  // triggers are not logged
  g->CodeFound();
  touch("Laptop_white_off", false);
  EXPECT_EQ(text->text, "노트북을 터치하여 확대된 사진을 확인하라, 상자의 암호와 관련된 정보를 얻을 수 있을 것이다");
}

TEST(GyroCameraTest, FollowsTheAttitudeUntilGyroEnd) {
  auto e = engineWith(R"({"objects":[{"name":"Cam","position":[1,2,3],"components":[{"type":"GyroCamera"}]}]})");
  auto& gyro = dynamic_cast<ScriptedGyroscope&>(e->gyroscope());
  Quat att = Quat::fromAxisAngle({0, 1, 0}, 0.5f);
  gyro.setAttitude(att);
  e->step();
  GameObject* cam = e->findAny("Camera Container/Cam");
  ASSERT_NE(cam, nullptr);
  EXPECT_TRUE(gyro.enabled());
  EXPECT_EQ(cam->parent()->transform.position, (Vec3{1, 2, 3}));
  EXPECT_EQ(cam->transform.position, (Vec3{}));
  // The attitude stands to the left of the half turn; a quaternion product depends on the order.
  Quat want = att * Quat{0, 0, 1, 0};
  EXPECT_FLOAT_EQ(cam->transform.rotation.x, want.x);
  EXPECT_FLOAT_EQ(cam->transform.rotation.w, want.w);
  cam->getComponent<GyroCamera>()->GyroEnd();
  gyro.setAttitude(Quat{});
  e->step();
  EXPECT_FLOAT_EQ(cam->transform.rotation.x, want.x);  // keeps its last orientation
}

// A gyroscope that arrives after the scene started (a browser's permission granted late,
// the first reading after a reload) turns the camera from then on; after GyroEnd it does not.
TEST(GyroCameraTest, TakesUpAGyroscopeThatArrivesLate) {
  for (bool endedFirst : {false, true}) {
    SCOPED_TRACE(endedFirst ? "ended before it came" : "came while looking");
    auto e = test::makeEngine();
    auto& gyro = dynamic_cast<ScriptedGyroscope&>(e->gyroscope());
    // Must come before the scene is loaded, so that the component starts without a gyroscope. That
    // is why the engine and the scene are set up in two calls here.
    gyro.setSupported(false);
    test::loadText(*e, R"({"objects":[{"name":"Cam","components":[{"type":"GyroCamera"}]}]})");
    e->step();
    GameObject* cam = e->findAny("Camera Container/Cam");
    ASSERT_NE(cam, nullptr);
    auto* g = cam->getComponent<GyroCamera>();
    EXPECT_FALSE(g->gyroEnabled);
    if (endedFirst) g->GyroEnd();
    gyro.setSupported(true);
    const Quat att = Quat::fromAxisAngle({1, 0, 0}, 0.3f);
    gyro.setAttitude(att);
    e->step();
    EXPECT_EQ(g->gyroEnabled, !endedFirst);
    EXPECT_EQ(gyro.enabled(), !endedFirst);
    // A camera that was ended first keeps the rotation it was loaded with, as it had no reading to
    // follow before.
    const Quat want = endedFirst ? Quat{} : att * Quat{0, 0, 1, 0};
    EXPECT_FLOAT_EQ(cam->transform.rotation.x, want.x);
    EXPECT_FLOAT_EQ(cam->transform.rotation.w, want.w);
  }
}

// Upright reads (0, -1, 0): gravity points to the phone's bottom edge.
TEST(BearGyroTest, FiresOnceUprightBeyondNineTenths) {
  auto e = engineWith(std::string(R"({"objects":[{"name":"B","components":[{"type":"BearGyro","fc":"Flowchart"}]},)") +
                      kFlow + "]}");
  auto& acc = dynamic_cast<ScriptedAccelerometer&>(e->accelerometer());
  acc.set({0, -0.9f, 0});
  for (int i = 0; i < 3; ++i) e->step();
  acc.set({0, 1, 0});  // upside down
  for (int i = 0; i < 3; ++i) e->step();
  EXPECT_EQ(count(*e, "upright"), 0);
  // Just past the limit, which itself did not count above. The block runs once although the
  // reading stays for three frames, and tilting away and back to -1 does not run it again.
  acc.set({0, -0.901f, 0});
  for (int i = 0; i < 3; ++i) e->step();
  acc.set({0, -0.2f, 0});
  e->step();
  acc.set({0, -1, 0});
  for (int i = 0; i < 3; ++i) e->step();
  EXPECT_EQ(count(*e, "upright"), 1);
}

TEST(ShakeCokeTest, IntervalAndThreshold) {
  // A length equal to the threshold of 2 counts and 1.99 does not. 5.0 is strong enough but comes
  // at 0.5 s, before the minimum interval of 1 s has passed since the start.
  struct Case {
    float length, atSeconds;
    bool shaken;
  } cases[] = {{2.0f, 1.5f, true}, {1.99f, 1.5f, false}, {5.0f, 0.5f, false}};
  for (auto& c : cases) {
    auto e = engineWith(std::string(R"({"objects":[{"name":"S","components":[{"type":"ShakeCoke","fc":"Flowchart",
        "shakeDetectionThreshold":2,"minShakeInterval":1}]},)") +
                        kFlow + "]}");
    auto& acc = dynamic_cast<ScriptedAccelerometer&>(e->accelerometer());
    // At rest the reading has length 1, below the threshold. The loop stops one frame early, with
    // 1e-9 s allowed for rounding, so that the shake falls in the frame at atSeconds: for 1.5 s it
    // leaves the clock at about 1.483 s.
    acc.set({0, 0, -1});
    while (e->clock().time() + 1e-9 < c.atSeconds - 1.0 / 60) e->step();
    acc.set({0, 0, -c.length});
    e->step();
    acc.set({0, 0, -1});
    e->step();
    auto* s = e->find("S")->getComponent<ShakeCoke>();
    EXPECT_EQ(s->isGame1, c.shaken) << c.length << " at " << c.atSeconds;
    EXPECT_EQ(s->isGameOver, c.shaken);
    EXPECT_EQ(count(*e, "shaken"), c.shaken ? 1 : 0);
  }
}

}  // namespace
}  // namespace horror
