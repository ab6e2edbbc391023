// Sensor services. Backends: scripted (tests, the terminal front end) in
// ScriptedSensors.h; real sources (gpsd, track replay, SDL) in backend folders.
#pragma once

#include "platform/services/Math.h"

namespace horror {

enum class LocationStatus { Stopped, Initializing, Running, Failed };

struct LocationFix {
  float latitude = 0;   // decimal degrees, single precision as phones report it
  float longitude = 0;
  float altitude = 0;   // metres
  float horizontalAccuracy = 0;  // metres
  double timestamp = 0;          // seconds
};

class LocationService {
 public:
  virtual ~LocationService() = default;
  // The user has allowed location access (a system setting on a phone).
  virtual bool isEnabledByUser() const = 0;
  virtual LocationStatus status() const = 0;
  // desiredAccuracy and updateDistance in metres (typical: 5 and 5).
  virtual void start(float desiredAccuracy, float updateDistance) = 0;
  virtual void stop() = 0;
  virtual LocationFix lastData() const = 0;
  // Called once per frame in the input phase, so status changes land on frame bounds.
  virtual void sample(double /*now*/) {}
};

class Gyroscope {
 public:
  virtual ~Gyroscope() = default;
  virtual bool supported() const = 0;
  virtual bool enabled() const = 0;
  virtual void setEnabled(bool on) = 0;
  // Device attitude as a unit quaternion (identity when flat, screen up).
  virtual Quat attitude() const = 0;
};

class Accelerometer {
 public:
  virtual ~Accelerometer() = default;
  // Acceleration in units of g, device axes (x right, y up the screen, z out of it);
  // a phone lying flat reads about (0, 0, -1).
  virtual Vec3 acceleration() const = 0;
};

}  // namespace horror
