#include "platform/backends/sdl/DesktopSensors.h"

#include <gtest/gtest.h>

#include "platform/core/Engine.h"

namespace horror {
namespace {

TEST(DesktopSensors, ArrowKeysWalkMetresOnTheGround) {
  Engine engine;
  engine.settings().set("desktop_points", "37.5,127.0; bad; 91,0; 37.6,127.1");
  DesktopSensors s;
  s.configure(engine);
  ASSERT_TRUE(s.key(engine, "P", false));  // the first valid point
  EXPECT_FLOAT_EQ(engine.location().lastData().latitude, 37.5f);
  s.key(engine, "Up", false);
  EXPECT_NEAR(engine.location().lastData().latitude - 37.5, 5 / 111320.0, 1e-6);
  s.key(engine, "Right", true);  // Shift: 50 m east, longer in degrees away from the equator
  EXPECT_NEAR(engine.location().lastData().longitude - 127.0, 50 / (111320.0 * std::cos(37.5 * M_PI / 180)), 2e-6);
  s.key(engine, "P", false);  // the invalid entries were skipped
  EXPECT_FLOAT_EQ(engine.location().lastData().latitude, 37.6f);
  EXPECT_FALSE(s.key(engine, "Space", false));  // not a sensor key: it goes to the game
}

TEST(DesktopSensors, TiltShakeAndUpright) {
  Engine engine;
  DesktopSensors s;
  s.configure(engine);
  auto near = [](Vec3 a, Vec3 b) { return (a - b).length() < 1e-4f; };
  EXPECT_TRUE(near(DesktopSensors::gravityFor(0, 0), {0, 0, -1}));
  EXPECT_TRUE(near(DesktopSensors::gravityFor(90, 0), {0, -1, 0}));
  EXPECT_TRUE(near(DesktopSensors::gravityFor(0, 90), {1, 0, 0}));
  s.key(engine, "U", false);
  EXPECT_TRUE(near(engine.accelerometer().acceleration(), {0, -1, 0}));
  s.key(engine, "F", false);
  s.key(engine, "X", false);
  float swing = 0;
  for (int i = 0; i < 4; ++i) {
    s.update(engine, 0.1 * i);
    swing = std::max(swing, std::abs(engine.accelerometer().acceleration().x));
  }
  EXPECT_GT(swing, 2.0f);
  s.update(engine, 5.0);  // the shake is over
  EXPECT_TRUE(near(engine.accelerometer().acceleration(), {0, 0, -1}));
}

// The look-around starts upright and straight ahead (the attitude the scripts call
// "upright, turned 0 degrees"), looks from the floor to the ceiling and no further,
// and R brings it back.
TEST(DesktopSensors, TheLookStartsUprightAndStraightAhead) {
  Engine engine;
  DesktopSensors s;
  s.configure(engine);
  auto same = [](Quat a, Quat b) {  // q and -q are one attitude
    float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    return std::abs(std::abs(dot) - 1) < 1e-4f;
  };
  EXPECT_TRUE(same(engine.gyroscope().attitude(), {0.5f, -0.5f, -0.5f, 0.5f}));
  EXPECT_TRUE(same(DesktopSensors::attitudeFor(315, 90), {-0.6533f, 0.2706f, 0.2706f, -0.6533f}));
  s.look(engine, 0, 360 + 100);  // dragged down past the floor: flat, face up
  EXPECT_TRUE(same(engine.gyroscope().attitude(), DesktopSensors::attitudeFor(0, 0)));
  s.look(engine, 180 / DesktopSensors::kLookDegreesPerPixel, -1000);  // turned round, up past the ceiling
  EXPECT_TRUE(same(engine.gyroscope().attitude(), DesktopSensors::attitudeFor(180, 180)));
  s.key(engine, "R", false);
  EXPECT_TRUE(same(engine.gyroscope().attitude(), {0.5f, -0.5f, -0.5f, 0.5f}));
}

}  // namespace
}  // namespace horror
