// A location source that plays back a walked track (GPX or NMEA), at real or
// accelerated speed, so that a course can be rehearsed on a desktop. The replay
// starts when the service is started; the last position holds at the end.
#pragma once

#include <string>

#include "platform/services/Sensors.h"
#include "platform/backends/track/Track.h"

namespace horror {

class TrackReplayLocation : public LocationService {
 public:
  // `speed`: track seconds per clock second (1: real time). A track that did not
  // load (`error` set) makes the service fail when it is started.
  TrackReplayLocation(Track track, double speed = 1.0, std::string error = {});
  static TrackReplayLocation fromFile(const std::string& path, double speed = 1.0);

  bool isEnabledByUser() const override { return true; }
  LocationStatus status() const override { return status_; }
  void start(float desiredAccuracy, float updateDistance) override;
  void stop() override { status_ = LocationStatus::Stopped; }
  LocationFix lastData() const override { return fix_; }
  void sample(double now) override;

  const std::string& error() const { return error_; }
  const Track& track() const { return track_; }

 private:
  Track track_;
  double speed_;
  std::string error_;
  LocationStatus status_ = LocationStatus::Stopped;
  LocationFix fix_;
  double now_ = 0, startedAt_ = -1;
};

}  // namespace horror
