// Follows the location service's fixes on the game clock: whether a fix has come
// at all, when the last new one came, and so whether it is stale. The service's own
// timestamps come from different clocks (a receiver's UTC, a replay's game time),
// so age is measured from the frame a changed fix was first seen.
#pragma once

#include "platform/services/Sensors.h"

namespace horror {

class FixWatch {
 public:
  enum class State { Searching, Live, Stale };
  static constexpr double kStaleSeconds = 10;

  // Takes the service's state at game time `now`; true when a new fix arrived.
  bool update(LocationStatus status, const LocationFix& fix, double now);
  State state(double now) const;
  bool hasFix() const { return has_; }
  const LocationFix& fix() const { return fix_; }
  double seenAt() const { return seenAt_; }  // game time of the last new fix

 private:
  bool has_ = false;
  LocationFix fix_;
  double seenAt_ = 0;
};

}  // namespace horror
