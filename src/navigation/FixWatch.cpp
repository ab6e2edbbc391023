#include "navigation/FixWatch.h"

#include <cmath>

namespace horror {

bool FixWatch::update(LocationStatus status, const LocationFix& fix, double now) {
  // A service that has not run, or reports nothing but zeros, has no fix yet.
  if (status != LocationStatus::Running) return false;
  if (!std::isfinite(fix.latitude) || !std::isfinite(fix.longitude)) return false;
  if (fix.timestamp == 0 && fix.latitude == 0 && fix.longitude == 0) return false;
  if (has_ && fix.latitude == fix_.latitude && fix.longitude == fix_.longitude &&
      fix.horizontalAccuracy == fix_.horizontalAccuracy && fix.timestamp == fix_.timestamp)
    return false;
  has_ = true;
  fix_ = fix;
  seenAt_ = now;
  return true;
}

FixWatch::State FixWatch::state(double now) const {
  if (!has_) return State::Searching;
  return now - seenAt_ > kStaleSeconds ? State::Stale : State::Live;
}

}  // namespace horror
