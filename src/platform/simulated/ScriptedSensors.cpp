/*
 * Moves the scripted location service from Initializing to Running or Failed, with the time passed
 * to sample() as its only clock.
 */
#include "platform/simulated/ScriptedSensors.h"

namespace horror {

void ScriptedLocation::start(float, float) {
  if (!enabledByUser_) return;  // a phone ignores the start without permission
  status_ = LocationStatus::Initializing;
  starting_ = true;
  startedAt_ = now_;
  // Settles the start at once when the delay is zero or a failure is scripted, without waiting for
  // the next frame.
  sample(now_);
}

void ScriptedLocation::sample(double now) {
  now_ = now;
  if (!starting_) return;
  if (failOnStart_) {
    status_ = LocationStatus::Failed;
    starting_ = false;
  } else if (startupSeconds_ >= 0 && now - startedAt_ >= startupSeconds_) {
    status_ = LocationStatus::Running;
    starting_ = false;
  }
}

void ScriptedLocation::setFix(float latitude, float longitude, double timestamp, float accuracy) {
  fix_.horizontalAccuracy = accuracy;
  fix_.latitude = latitude;
  fix_.longitude = longitude;
  fix_.timestamp = timestamp;
}

}  // namespace horror
