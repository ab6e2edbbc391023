/*
 * Runs the location components on a simulated service and a virtual clock, from the start routine
 * to the labels a player sees. The scripted service supplies a fix, GPS copies it, and
 * DistanceUpdate turns its distance from the target point into a metre label and a band message.
 * TargetGPS takes that point from SceneMgr. How the service starts is scripted before the scene is
 * loaded, as the start routine begins with the scene; a fix is set before the step that should use
 * it.
 */
#include <gtest/gtest.h>

#include <limits>

#include "support/TestEngine.h"
#include "navigation/DistanceUpdate.h"
#include "navigation/FirstGPS.h"
#include "navigation/GPS.h"
#include "navigation/GpsCalc.h"
#include "navigation/GpsStatus.h"
#include "navigation/TargetGPS.h"
#include "platform/simulated/ScriptedSensors.h"
#include "platform/components/ui/Text.h"
#include "progress/SceneMgr.h"

namespace horror::test {
namespace {

// Throws std::bad_cast if the engine was built with another kind of location service.
ScriptedLocation& scripted(Engine& e) { return dynamic_cast<ScriptedLocation&>(e.location()); }

int countLogged(Engine& e, const std::string& line) {
  int n = 0;
  for (auto& l : e.log().captured()) n += l == line;
  return n;
}

// The start routine on the virtual clock, per way the service starts.
TEST(GPS, StartRoutineOutcomes) {
  // The routine waits up to twenty times, one second each. At 18.5 s the service comes up within
  // the nineteenth wait and is accepted; at 19.5 s it comes up in the twentieth, too late, so the
  // time-out is logged although the service is running.
  const struct {
    const char* what;
    bool enabledByUser;
    double startup;  // seconds until running; negative: never
    bool fail;
    bool userLine, timedOut, unable;
  } cases[] = {
      {"runs at once", true, 0, false, false, false, false},
      {"runs during the nineteenth wait", true, 18.5, false, false, false, false},
      {"runs during the twentieth wait", true, 19.5, false, false, true, false},
      {"never leaves initializing", true, -1, false, false, true, false},
      {"fails", true, 0, true, false, false, true},
      {"disabled by the user", false, 0, false, true, false, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto e = makeEngine();
    scripted(*e).setEnabledByUser(c.enabledByUser);
    scripted(*e).setStartup(c.startup, c.fail);
    loadText(*e, R"({"objects": [{"name": "G", "components": [{"type": "GPS"}]}]})");
    // 25 s at 60 frames a second, which goes past the twenty waits.
    steps(*e, 60 * 25);
    EXPECT_EQ(countLogged(*e, "User has not enabled GPS"), c.userLine ? 1 : 0);
    EXPECT_EQ(countLogged(*e, "Timed out"), c.timedOut ? 1 : 0);
    EXPECT_EQ(countLogged(*e, "Unable to determin device location"), c.unable ? 1 : 0);
    // This is the service's own state, which a time-out does not change: the 19.5 s case logs one
    // and still ends as Running.
    const auto expected = !c.enabledByUser ? LocationStatus::Stopped
                          : c.fail         ? LocationStatus::Failed
                          : c.startup < 0  ? LocationStatus::Initializing
                                           : LocationStatus::Running;
    EXPECT_EQ(e->location().status(), expected);
  }
}

TEST(GPS, CopiesTheFixUnlessHeld) {
  auto e = makeEngine();
  loadText(*e, R"({"objects": [{"name": "A", "components": [{"type": "GPS"}]},
    {"name": "B", "components": [{"type": "GPS", "isGPS": true, "latitude": 1.5, "longitude": 2.5}]}]})");
  scripted(*e).setFix(37.5f, 127.25f);
  steps(*e, 2);
  auto* a = e->find("A")->getComponent<GPS>();
  auto* b = e->find("B")->getComponent<GPS>();
  // Exact comparison works here, as a float widens to double without loss.
  EXPECT_EQ(a->latitude, static_cast<double>(37.5f));
  EXPECT_EQ(a->longitude, static_cast<double>(127.25f));
  EXPECT_EQ(b->latitude, 1.5);  // held: the scene's values stay
  EXPECT_EQ(b->longitude, 2.5);
  EXPECT_EQ(GPS::Instance, b);  // the one that started last
}

class NavigationScene : public ::testing::Test {
 protected:
  void SetUp() override {
    loadText(*e, R"({"objects": [
      {"name": "Router", "components": [{"type": "SceneMgr", "_targetLat": 37.5, "_targetLon": 127.0}]},
      {"name": "Phone", "components": [{"type": "GPS"}, {"type": "TargetGPS"}, {"type": "FirstGPS"},
        {"type": "DistanceUpdate", "coordinate": "Metres", "distanceText": "Message"}]},
      {"name": "Metres", "components": [{"type": "Text", "text": "m"}]},
      {"name": "Message", "components": [{"type": "Text", "text": "before"}]}]})");
  }
  std::string metres() { return e->find("Metres")->getComponent<Text>()->text; }
  std::string message() { return e->find("Message")->getComponent<Text>()->text; }
  std::unique_ptr<Engine> e = makeEngine();
};

TEST_F(NavigationScene, LabelsFollowThePhoneThroughTheBands) {
  // At about 111 m per 0.001 degree of latitude, the stops lie roughly 1110 m, 67 m, 22 m and 0 m
  // from the target, one in each band.
  const struct {
    float lat;
    const char* message;
  } walk[] = {{37.51f, DistanceUpdate::kFar},
              {37.5006f, DistanceUpdate::kApproaching},
              {37.5002f, DistanceUpdate::kAlmost},
              {37.5f, DistanceUpdate::kArrived}};
  for (auto& w : walk) {
    scripted(*e).setFix(w.lat, 127.0f);
    e->step();
    EXPECT_EQ(message(), w.message) << w.lat;
    // The expected distance starts from the float, as the phone's fix does. The double 37.5006 can
    // lie up to 0.2 m away from it, enough to change a label that is rounded down.
    EXPECT_EQ(metres(), *DistanceUpdate::metresLabel(GpsCalc::distance(37.5, 127.0, double(w.lat), 127.0)));
  }
  EXPECT_EQ(metres(), "0");
}

TEST_F(NavigationScene, NotANumberKeepsTheLabels) {
  scripted(*e).setFix(37.5006f, 127.0f);
  e->step();
  const std::string shown = metres();
  // A distance that is not a number has neither a band message nor a metre label, so both texts
  // keep their last values.
  scripted(*e).setFix(std::numeric_limits<float>::quiet_NaN(), 127.0f);
  e->step();
  EXPECT_EQ(message(), DistanceUpdate::kApproaching);
  EXPECT_EQ(metres(), shown);
}

TEST_F(NavigationScene, TargetFollowsTheRouterWithinOneFrame) {
  e->step();
  auto* target = TargetGPS::Instance;
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->targetLat, 37.5);
  SceneMgr::instance->_targetLat = 36.25;
  SceneMgr::instance->_targetLon = 128.5;
  e->step();
  EXPECT_EQ(target->targetLat, 36.25);
  EXPECT_EQ(target->targetLon, 128.5);
  // The router's scene change hands the point over at once, before any frame.
  SceneMgr::instance->GPSsceneChange("Nowhere", 1.0, 2.0, "t", 1, "ar", "qr", "m");
  EXPECT_EQ(target->targetLat, 1.0);
  EXPECT_EQ(target->targetLon, 2.0);
}

TEST_F(NavigationScene, FirstGpsClearsTheFlag) {
  SceneMgr::instance->isFirstGPS = true;
  // The second pass calls it with the flag already clear, which must leave it clear.
  for (int i = 0; i < 2; ++i) {
    e->find("Phone")->getComponent<FirstGPS>()->FirstGPSactive();
    EXPECT_FALSE(SceneMgr::instance->isFirstGPS);
  }
}

// The status line tells a player whose phone refuses the game its location what to do,
// instead of searching for ever; once allowed, the first fix replaces the line.
TEST(GpsStatusLine, RefusedLocationSaysSoUntilAFixComes) {
  auto e = makeEngine();
  scripted(*e).setEnabledByUser(false);
  loadText(*e, R"({"objects": [{"name": "G", "components": [{"type": "GPS"},
    {"type": "GpsStatus", "gps": "Line"}]},
    {"name": "Line", "components": [{"type": "Text"}]}]})");
  const auto line = [&] { return e->find("Line")->getComponent<Text>()->text; };
  steps(*e, 3);
  EXPECT_EQ(line(), GpsStatus::kRefused);
  steps(*e, 120);  // the start routine has asked the service (refused) by now
  EXPECT_EQ(line(), GpsStatus::kRefused);
  // Allowed in the settings: the service runs and its first fix replaces the line.
  scripted(*e).setEnabledByUser(true);
  // Permission alone changes the line: no fix has come yet, so it says searching.
  steps(*e, 1);
  EXPECT_EQ(line(), GpsStatus::kSearching);
  // The start routine ended with the refusal, so the service is started by hand here.
  e->location().start(0, 0);
  scripted(*e).setFix(37.5f, 127.0f, 1, 4);
  steps(*e, 3);
  EXPECT_EQ(line(), "GPS ±4 m");
}

}  // namespace
}  // namespace horror::test
