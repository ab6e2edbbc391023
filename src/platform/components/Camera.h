// A scene camera. The main camera is the live camera on an object tagged
// "MainCamera", else the first live camera in tree order. Screen points are in
// pixels of the screen resolution, origin bottom-left (as touches are); canvas
// points are on the 720 x 1280 reference canvas, origin top-left (as controls are).
//
// The camera looks along its object's +z axis, x to the right, y up. All of the
// projection between world and screen is here, so that drawing, touching and the
// screen dump agree on where a world object is.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/core/Component.h"
#include "platform/render/Mat4.h"
#include "platform/services/Math.h"

namespace horror {

class Engine;

// A half-line from `origin` along the unit vector `direction`.
struct Ray {
  Vec3 origin;
  Vec3 direction;
  Vec3 at(float distance) const { return origin + direction * distance; }
};

// Between the canvas and the screen of an engine (its screen resolution).
Vec2 canvasToScreen(const Engine& engine, Vec2 canvas);
Vec2 screenToCanvas(const Engine& engine, Vec2 screen);

class Camera : public Component {
 public:
  bool orthographic = true;
  float orthographicSize = 5;  // world units from the centre to the top edge
  float fieldOfView = 60;      // degrees, vertical, when perspective
  float nearClipPlane = 0.3f;  // world units in front of the camera; nearer is not seen
  float farClipPlane = 1000;
  Color backgroundColor{0, 0, 0, 1};  // what the frame is cleared to

  void setOrthographic(bool on);
  // Counts projection changes, so a renderer knows to rebuild its matrix.
  std::uint64_t projectionVersion() const { return projectionVersion_; }

  // Screen width over height.
  float aspect() const;
  // Half the height of the view, in world units, `depth` units in front of the camera.
  float halfHeightAt(float depth) const;

  // World to the camera's own space, and that space to clip space (OpenGL's, depth
  // near..far to -1..1). The one projection of the camera: drawing, worldToScreen,
  // taps and the screen dump all go through it.
  Mat4 viewMatrix() const;
  Mat4 projectionMatrix() const;

  // A world point in the camera's own space: x right, y up, z the depth in front.
  Vec3 worldToView(Vec3 world) const;
  // A world point on the screen: x, y in screen pixels; z its depth in front of the
  // camera (zero or less: behind it, where x and y mean nothing).
  Vec3 worldToScreen(Vec3 world) const;
  // The world point under a screen point, `depth` world units in front of the camera.
  Vec3 screenToWorld(Vec2 screen, float depth) const;
  // The ray of the points under a screen point, from the near plane outwards.
  Ray screenRay(Vec2 screen) const;

  // The canvas rectangle that the points cover (a world object's corners), cut to
  // the canvas; none when they are all out of view (behind, beyond the far plane
  // or off the canvas). The points are taken as the corners of a convex body: the
  // part of it nearer than the near plane is cut away.
  std::optional<Rect> canvasBounds(std::span<const Vec3> world) const;

  static Camera* main(Engine& engine);

 private:
  Vec3 viewToScreen(Vec3 view) const;
  std::uint64_t projectionVersion_ = 0;
};

}  // namespace horror
