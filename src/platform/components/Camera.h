// A scene camera. The main camera is the live camera on an object tagged
// "MainCamera", else the first live camera in tree order. Screen points are in
// pixels of the screen resolution, origin bottom-left (as touches are).
#pragma once

#include <cstdint>

#include "platform/core/Component.h"
#include "platform/services/Math.h"

namespace horror {

class Camera : public Component {
 public:
  bool orthographic = true;
  float orthographicSize = 5;  // world units from the centre to the top edge
  float fieldOfView = 60;      // degrees, vertical, when perspective
  Color backgroundColor{0, 0, 0, 1};  // what the frame is cleared to

  void setOrthographic(bool on);
  // Counts projection changes, so a renderer knows to rebuild its matrix.
  std::uint64_t projectionVersion() const { return projectionVersion_; }

  // The world point under a screen point, `depth` world units in front of the camera.
  Vec3 screenToWorld(Vec2 screen, float depth) const;

  static Camera* main(Engine& engine);

 private:
  std::uint64_t projectionVersion_ = 0;
};

}  // namespace horror
