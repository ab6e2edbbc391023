/*
 * Plays a track as a position source on the caller's clock: start() only arms it, and each
 * sample() turns the time since then into a track time and a fix.
 */
#include "platform/backends/track/TrackReplayLocation.h"

namespace horror {

// A zero, negative or NaN speed becomes 1.
TrackReplayLocation::TrackReplayLocation(Track track, double speed, std::string error)
    : track_(std::move(track)), speed_(speed > 0 ? speed : 1.0), error_(std::move(error)) {}

TrackReplayLocation TrackReplayLocation::fromFile(const std::string& path, double speed) {
  auto r = Track::load(path);
  if (auto* e = std::get_if<std::string>(&r)) return TrackReplayLocation(Track{}, speed, *e);
  return TrackReplayLocation(std::get<Track>(std::move(r)), speed);
}

void TrackReplayLocation::start(float, float) {
  if (status_ == LocationStatus::Running || status_ == LocationStatus::Initializing) return;
  if (!error_.empty() || track_.points.empty()) {
    status_ = LocationStatus::Failed;
    return;
  }
  status_ = LocationStatus::Initializing;
  // start() is given no time, so the last sample's clock counts: started at 10 with speed 4, a
  // sample at 12.5 reads the track at 10 seconds.
  startedAt_ = now_;
}

void TrackReplayLocation::sample(double now) {
  now_ = now;
  if (status_ != LocationStatus::Initializing && status_ != LocationStatus::Running) return;
  // The first fix arrives with the first sample after the start.
  const TrackPoint p = track_.at((now - startedAt_) * speed_);
  fix_.latitude = static_cast<float>(p.latitude);
  fix_.longitude = static_cast<float>(p.longitude);
  fix_.timestamp = now;
  fix_.horizontalAccuracy = 5;
  status_ = LocationStatus::Running;
}

}  // namespace horror
