// The AR tracker service: named image targets on the camera picture. Only armed
// targets are searched. While a target is tracked, the objects attached to it in
// the scene (the children of an object carrying an image-target component for that
// name) are active; when it is lost they become inactive. The camera torch can be
// switched. Backends: a simulated one (scripts: `tag NAME seen|lost`) and the
// camera tracker (opencv/).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/Math.h"

namespace horror {

// Where a tracked tag is on the camera's picture (see CameraPicture) and where it is
// from the camera.
struct TagPose {
  std::array<Vec2, 4> corners;  // the picture's corners tl, tr, br, bl, in camera-picture pixels
  int frameWidth = 0, frameHeight = 0;  // the picture the corners are in
  // The tag's frame in camera coordinates (x right, y down, z forward, metres), origin
  // at the tag's centre, x along its top edge, y down its left edge: rotation rows, then
  // translation.
  std::array<float, 9> rotation{1, 0, 0, 0, 1, 0, 0, 0, 1};
  Vec3 translation;
  float distanceMetres() const { return translation.length(); }
};

struct ArEvent {
  std::string target;
  bool found = false;  // true: found, false: lost
};

class ArTracker {
 public:
  virtual ~ArTracker() = default;
  virtual void arm(const std::string& target, bool on) = 0;
  virtual bool armed(const std::string& target) const = 0;
  virtual bool tracked(const std::string& target) const = 0;
  // Found and lost events since the last call, in order; called once per frame by
  // the engine-side glue that applies the activation contract.
  virtual std::vector<ArEvent> poll() = 0;
  // The pose of a tracked target on the last camera picture; none for a target not
  // tracked or a tracker without a camera (the simulated one).
  virtual std::optional<TagPose> pose(const std::string& target) const {
    (void)target;
    return std::nullopt;
  }
  virtual void setTorch(bool on) = 0;
  virtual bool torch() const = 0;
};

}  // namespace horror
