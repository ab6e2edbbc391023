// Sensors of a phone simulated on a desktop, by keys and the mouse. They drive the
// engine's scripted sensor backends (and the AR tracker service through its script
// command "tag NAME seen|lost" when one is installed). Keys: docs/desktop.md.
#pragma once

#include <string>
#include <vector>

#include "platform/services/Math.h"

namespace horror {

class Engine;

class DesktopSensors {
 public:
  static constexpr double kStepMetres = 5;       // one arrow key press
  static constexpr double kBigStepMetres = 50;   // with Shift
  static constexpr float kTiltStepDegrees = 15;
  static constexpr double kShakeSeconds = 0.8;
  static constexpr float kShakeG = 2.5f;
  static constexpr float kLookDegreesPerPixel = 0.25f;
  static constexpr float kUprightDegrees = 90;

  // Reads the jump points ("desktop_points": "lat,lon;lat,lon") and the AR tag names
  // ("desktop_tags": "Tag_01,Tag_02") from the engine's settings, and gives the
  // engine's gyroscope the phone's attitude.
  void configure(Engine& engine);

  // A key by its SDL name ("Up", "X", ...); true when it was a sensor key.
  bool key(Engine& engine, const std::string& name, bool shift);
  // A drag of the look-around button, window pixels: right turns right, up looks up.
  void look(Engine& engine, float dx, float dy);
  // The gyroscope attitude of a phone turned `yawDegrees` right from straight ahead
  // at a pitch (0 flat face up, 90 upright).
  static Quat attitudeFor(float yawDegrees, float pitchDegrees);
  // Once per frame: a shake goes on. The panel's keys write the sensors when they
  // are pressed and only then, so scripted `accel` / `gyro` readings hold between them.
  void update(Engine& engine, double now);

  // Lines for the side panel.
  std::vector<std::string> describe(Engine& engine) const;

  // Movement on the ground, metres north and east of the current fix.
  void move(Engine& engine, double north, double east);
  void jump(Engine& engine, double latitude, double longitude);
  // Accelerometer reading for a tilt: pitch 0 = flat, 90 = upright; roll to the right.
  // The reading is gravity's direction in the phone's axes (x to the right edge, y to
  // the top edge, z out of the screen), in g: flat face up (0, 0, -1), upright
  // (0, -1, 0), right edge down (1, 0, 0). Its length is 1 for every tilt.
  static Vec3 gravityFor(float pitchDegrees, float rollDegrees);

 private:
  void applyAccel(Engine& engine, double now);
  void applyAttitude(Engine& engine);
  void toggleTags(Engine& engine);

  std::vector<std::pair<double, double>> points_;
  std::vector<std::string> tags_;
  std::size_t nextPoint_ = 0;
  float pitch_ = 0, roll_ = 0;      // tilt, degrees
  // Gyroscope look-around, degrees: turned right from straight ahead, and the phone's
  // pitch (0 flat, its camera on the floor; 90 upright; 180 face down, on the ceiling).
  // It starts as a player holds it: upright, straight ahead.
  float yaw_ = 0, lookPitch_ = kUprightDegrees;
  double shakeUntil_ = -1;
  bool shaking_ = false;
  double now_ = 0;
  long frame_ = 0;
  std::string lastTag_;
};

}  // namespace horror
