// Sensors driven by a script or a test: every value is set from outside.
#pragma once

#include "platform/services/Sensors.h"

namespace horror {

class ScriptedLocation : public LocationService {
 public:
  bool isEnabledByUser() const override { return enabledByUser_; }
  LocationStatus status() const override { return status_; }
  void start(float desiredAccuracy, float updateDistance) override;
  void stop() override { status_ = LocationStatus::Stopped; }
  LocationFix lastData() const override { return fix_; }
  void sample(double now) override;

  void setEnabledByUser(bool on) { enabledByUser_ = on; }
  // Seconds from start() until the service runs; negative: it never leaves
  // Initializing. `fail` makes start() end in Failed instead.
  void setStartup(double seconds, bool fail = false) {
    startupSeconds_ = seconds;
    failOnStart_ = fail;
  }
  void setFix(float latitude, float longitude, double timestamp = 0, float accuracy = 0);

 private:
  bool enabledByUser_ = true;
  LocationStatus status_ = LocationStatus::Stopped;
  LocationFix fix_;
  double startupSeconds_ = 0;
  bool failOnStart_ = false;
  bool starting_ = false;
  double startedAt_ = -1;
  double now_ = 0;
};

class ScriptedGyroscope : public Gyroscope {
 public:
  bool supported() const override { return supported_; }
  bool enabled() const override { return enabled_; }
  void setEnabled(bool on) override { enabled_ = on; }
  Quat attitude() const override { return attitude_; }
  void setSupported(bool on) { supported_ = on; }
  void setAttitude(Quat q) { attitude_ = q; }

 private:
  bool supported_ = true;
  bool enabled_ = false;
  Quat attitude_;
};

class ScriptedAccelerometer : public Accelerometer {
 public:
  Vec3 acceleration() const override { return value_; }
  void set(Vec3 v) { value_ = v; }

 private:
  Vec3 value_{0, 0, -1};
};

}  // namespace horror
