/*
 * Plays a phone's sensors from keys and mouse drags by writing into the engine's scripted
 * location, gyroscope and accelerometer; a backend of another type is left alone. The tilt and the
 * look-around angles are held here and turned into a gravity vector and an attitude when they
 * change. Tag and target keys go through the play-script commands instead. configure() comes
 * first, and update() runs once a frame to set the clock and the frame count that a shake depends
 * on.
 */
#include "platform/backends/sdl/DesktopSensors.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <sstream>

#include "platform/services/ArTracker.h"
#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/simulated/ScriptedSensors.h"
#include "platform/script/Script.h"

namespace horror {

namespace {

constexpr double kMetresPerDegree = 111320.0;  // along a meridian
// Where the first step goes when no fix was ever set: the first jump point, else this.
constexpr double kDefaultLat = 37.5665, kDefaultLon = 126.9780;

float radians(float d) { return d * std::numbers::pi_v<float> / 180.0f; }

std::string trim(std::string s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.erase(s.begin());
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  return s;
}

}  // namespace

// Points and tags are rebuilt from scratch, so a second call, say for another engine, does not
// pile them up. The place in the round of jump points is kept.
void DesktopSensors::configure(Engine& engine) {
  points_.clear();
  std::stringstream all(engine.settings().get("desktop_points"));
  std::string item;
  while (std::getline(all, item, ';')) {
    double lat = 0, lon = 0;
    // Both numbers must parse and lie in range, or the item is dropped: "37.5" alone yields one
    // number, and the empty piece between two semicolons yields none.
    if (std::sscanf(item.c_str(), " %lf , %lf", &lat, &lon) == 2 && std::abs(lat) <= 90 && std::abs(lon) <= 180)
      points_.emplace_back(lat, lon);
  }
  // Names from the settings are added behind these five, not put in their place.
  tags_ = {"Tag_01", "Tag_02", "Tag_03", "Tag_04", "Tag_05"};
  applyAttitude(engine);
  std::stringstream names(engine.settings().get("desktop_tags"));
  while (std::getline(names, item, ','))
    if (auto t = trim(item); !t.empty()) tags_.push_back(t);
}

Vec3 DesktopSensors::gravityFor(float pitchDegrees, float rollDegrees) {
  float p = radians(pitchDegrees), r = radians(rollDegrees);
  // The length stays 1 because cos(roll) scales both other parts. Pitch 30 with no roll gives
  // about (0, -0.5, -0.87).
  return {std::sin(r), -std::sin(p) * std::cos(r), -std::cos(p) * std::cos(r)};
}

void DesktopSensors::jump(Engine& engine, double latitude, double longitude) {
  if (auto* loc = dynamic_cast<ScriptedLocation*>(&engine.location()))
    loc->setFix(static_cast<float>(latitude), static_cast<float>(longitude), engine.clock().time());
}

// Turns metres into degrees from the last fix and hands the result to jump(), which stamps it with
// the engine's clock.
void DesktopSensors::move(Engine& engine, double north, double east) {
  auto* loc = dynamic_cast<ScriptedLocation*>(&engine.location());
  if (!loc) return;
  LocationFix f = loc->lastData();
  double lat = f.latitude, lon = f.longitude;
  // A fix of exactly 0, 0 counts as none set yet.
  if (lat == 0 && lon == 0) {
    lat = points_.empty() ? kDefaultLat : points_.front().first;
    lon = points_.empty() ? kDefaultLon : points_.front().second;
  }
  lat += north / kMetresPerDegree;
  // A degree of longitude shrinks with the cosine of the latitude: at 60 degrees it is about
  // 55,660 m, so 50 m east adds about 0.0009 degrees. The floor of 0.01 keeps the divisor from
  // reaching zero at the poles.
  lon += east / (kMetresPerDegree * std::max(0.01, std::cos(lat * std::numbers::pi / 180.0)));
  // Latitude stops at the poles, while longitude wraps: 180.1 becomes -179.9.
  jump(engine, std::clamp(lat, -90.0, 90.0), std::remainder(lon, 360.0));
}

Quat DesktopSensors::attitudeFor(float yawDegrees, float pitchDegrees) {
  // Straight ahead is where the rooms put their cameras' view: a quarter turn about the
  // attitude's z axis from its reference, which the gyroscope camera turns to face it.
  return Quat::fromAxisAngle({0, 0, 1}, radians(-90 - yawDegrees)) * Quat::fromAxisAngle({1, 0, 0}, radians(pitchDegrees));
}

void DesktopSensors::applyAttitude(Engine& engine) {
  if (auto* g = dynamic_cast<ScriptedGyroscope*>(&engine.gyroscope())) g->setAttitude(attitudeFor(yaw_, lookPitch_));
}

// Writes the reading for the current tilt. During a shake of an unrolled phone, x flips between
// 2.5 and -2.5 from one frame to the next, by the parity of the frame count.
void DesktopSensors::applyAccel(Engine& engine, double now) {
  auto* a = dynamic_cast<ScriptedAccelerometer*>(&engine.accelerometer());
  if (!a) return;
  Vec3 g = gravityFor(pitch_, roll_);
  // A shake swings the phone left and right every frame on top of gravity.
  if (now < shakeUntil_) g.x += (frame_ % 2 == 0 ? kShakeG : -kShakeG);
  a->set(g);
}

namespace {
// Runs a play-script command's action inside the current frame (the runner's extra
// frame is not played: the window is in the middle of one).
StepResult runCommand(Engine& engine, ScriptLine line) {
  // The result is empty when the command succeeded and holds the error text otherwise; both
  // callers test it that way.
  const ScriptCommandInfo* cmd = ScriptCommands::global().find(line.command);
  if (!cmd) return "no command " + line.command;
  struct Host : ScriptHost {
    Engine* e;
    Engine& engine() override { return *e; }
    void restart() override {}
  } host;
  host.e = &engine;
  // Gives each argument its own entry in quoted, since the lines built in this class leave that
  // list empty.
  line.quoted.resize(line.args.size());
  return cmd->run(host, line);
}
}  // namespace

// Flips every tag that is armed or tracked: a tracked one is lost, an armed one not yet tracked is
// seen. The others are skipped, and the last change is noted only if its command succeeded.
void DesktopSensors::toggleTags(Engine& engine) {
  auto* tracker = engine.service<ArTracker>();
  if (!tracker) return;
  for (auto& t : tags_) {
    if (!tracker->armed(t) && !tracker->tracked(t)) continue;
    std::string seen = tracker->tracked(t) ? "lost" : "seen";
    if (!runCommand(engine, ScriptLine{0, "tag", {t, seen}, {}})) lastTag_ = t + " " + seen;
  }
}

bool DesktopSensors::key(Engine& engine, const std::string& name, bool shift) {
  double step = shift ? kBigStepMetres : kStepMetres;
  // Location, gyroscope and tracker keys.
  if (name == "Up") move(engine, step, 0);
  else if (name == "Down") move(engine, -step, 0);
  else if (name == "Right") move(engine, 0, step);
  else if (name == "Left") move(engine, 0, -step);
  else if (name == "N") {
    if (auto err = runCommand(engine, ScriptLine{0, "goto", {"target"}, {}})) engine.log().write("N: " + *err);
  } else if (name == "P") {
    if (!points_.empty()) {
      // The modulo walks the points in a ring: with three of them the presses go 0, 1, 2, 0.
      jump(engine, points_[nextPoint_ % points_.size()].first, points_[nextPoint_ % points_.size()].second);
      ++nextPoint_;
    }
  } else if (name == "G") {
    if (auto* loc = dynamic_cast<ScriptedLocation*>(&engine.location())) loc->setEnabledByUser(!loc->isEnabledByUser());
  } else if (name == "R") {
    // Only the look-around is reset; the accelerometer's tilt has its own keys, U and F.
    yaw_ = 0;
    lookPitch_ = kUprightDegrees;
    applyAttitude(engine);
  } else if (name == "T") {
    toggleTags(engine);
  } else {
    // Accelerometer keys: written at once (and otherwise left to scripts).
    if (name == "X") shakeUntil_ = now_ + kShakeSeconds;
    else if (name == "I") pitch_ = std::min(90.0f, pitch_ + kTiltStepDegrees);
    else if (name == "K") pitch_ = std::max(-90.0f, pitch_ - kTiltStepDegrees);
    else if (name == "J") roll_ = std::max(-90.0f, roll_ - kTiltStepDegrees);
    else if (name == "L") roll_ = std::min(90.0f, roll_ + kTiltStepDegrees);
    else if (name == "U") pitch_ = 90, roll_ = 0;
    else if (name == "F") pitch_ = 0, roll_ = 0;
    else return false;
    // Reached by accelerometer keys only, as an unknown name has already returned false without
    // touching the reading.
    applyAccel(engine, now_);
  }
  return true;
}

// At 0.25 degrees a pixel, a drag of 400 pixels turns by 100 degrees. Yaw wraps into -180 to 180;
// pitch stops at 0 and 180, so the view cannot tip over backwards. Window y grows downwards, hence
// the minus for dy.
void DesktopSensors::look(Engine& engine, float dx, float dy) {
  yaw_ = std::remainder(yaw_ + dx * kLookDegreesPerPixel, 360.0f);
  lookPitch_ = std::clamp(lookPitch_ - dy * kLookDegreesPerPixel, 0.0f, 180.0f);
  applyAttitude(engine);
}

void DesktopSensors::update(Engine& engine, double now) {
  // Kept for key(), which has no time of its own and counts a shake's end from here.
  now_ = now;
  ++frame_;
  // Only a shake writes every frame (and once more when it ends, back to the tilt):
  // between the panel's keys the reading is left alone, so a script's `accel` holds.
  if (now < shakeUntil_ || shaking_) applyAccel(engine, now);
  // Set after the write above: on the first frame past the end it is still true, which lets that
  // frame put back the plain tilt.
  shaking_ = now < shakeUntil_;
}

std::vector<std::string> DesktopSensors::describe(Engine& engine) const {
  std::vector<std::string> out;
  char buf[160];
  LocationFix f = engine.location().lastData();
  // Indexed by the numeric value of the location status, so the order must match that enum.
  static const char* status[] = {"stopped", "starting", "running", "failed"};
  std::snprintf(buf, sizeof buf, "GPS %.6f, %.6f (%s%s)", f.latitude, f.longitude,
                status[static_cast<int>(engine.location().status())],
                engine.location().isEnabledByUser() ? "" : ", not allowed");
  out.push_back(buf);
  // Read back from the engine, so a script's reading shows here; the gyro line below prints the
  // angles held by this class instead.
  Vec3 a = engine.accelerometer().acceleration();
  std::snprintf(buf, sizeof buf, "accel %.2f %.2f %.2f g", a.x, a.y, a.z);
  out.push_back(buf);
  std::snprintf(buf, sizeof buf, "gyro turned %.0f, pitch %.0f (90 upright)%s", yaw_, lookPitch_,
                engine.gyroscope().enabled() ? "" : " (off)");
  out.push_back(buf);
  if (auto* tracker = engine.service<ArTracker>()) {
    std::string armed;
    // A star marks an armed tag that is also tracked.
    for (auto& t : tags_)
      if (tracker->armed(t)) armed += " " + t + (tracker->tracked(t) ? "*" : "");
    out.push_back("AR armed:" + (armed.empty() ? std::string(" none") : armed));
    out.push_back(std::string("torch ") + (tracker->torch() ? "on" : "off"));
  } else {
    out.push_back("AR: no tracker");
  }
  return out;
}

}  // namespace horror
