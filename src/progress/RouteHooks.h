// Receivers the router hands a mission's context to, implemented by the navigation
// components: the target point follower (TargetGPS) and the AR scene's manager.
// Each registers itself while it exists; the router calls them when present.
#pragma once

#include <string>

namespace horror {

class TargetPointReceiver {
 public:
  virtual ~TargetPointReceiver() = default;
  virtual void setTargetPoint(double lat, double lon) = 0;  // decimal degrees
  static TargetPointReceiver* current;  // set by the receiver while it exists
};

class ArTargetReceiver {
 public:
  virtual ~ArTargetReceiver() = default;
  virtual void setArTarget(const std::string& targetName) = 0;
  static ArTargetReceiver* current;
};

}  // namespace horror
