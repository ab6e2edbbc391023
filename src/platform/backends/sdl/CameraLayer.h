// The camera's side of a frame: the camera's picture behind the world while a scene
// looks through the camera (it has a live image target or a QR scan on) and pictures
// arrive, streamed into one texture and filling the whole screen, the bands around the
// canvas included; and, while the picture is shown, the plane of each
// tracked tag, onto which the controls under its image target are drawn.
//
// The tag's place in the authored layout is a square on the centre of the bounds of
// the controls under the image target, as wide as those bounds: the controls keep
// their places and sizes relative to that square, which the tag's outline replaces.
#pragma once

#include <array>
#include <optional>

#include "platform/backends/gles/GlesDevice.h"
#include "platform/backends/sdl/CanvasView.h"
#include "platform/render/TagPlane.h"

namespace horror {

class Engine;
class GameObject;

class CameraLayer {
 public:
  explicit CameraLayer(GlesDevice& device) : gl_(device) {}
  ~CameraLayer() { gl_.destroyTexture(texture_); }
  CameraLayer(const CameraLayer&) = delete;
  CameraLayer& operator=(const CameraLayer&) = delete;

  // Decides for this frame whether the picture is shown and uploads it when new; the
  // picture is placed to cover the area the canvas lies in.
  void begin(Engine& engine, const CanvasView& view);
  bool shown() const { return shown_; }
  const GlTexture& texture() const { return texture_; }
  // Where the picture lies (canvas units, cover-fit to the area); empty when not shown.
  Rect placed() const { return placed_; }

  // For an object carrying a tracked image target while the picture is shown: the map
  // from the authored canvas place of its controls onto the tag as it is drawn.
  std::optional<Homography> tagPlane(const GameObject& target) const;
  // Whether the object's own drawing gives way to the picture (a CameraBackdrop).
  bool hides(const GameObject& o) const;

 private:
  GlesDevice& gl_;
  Engine* engine_ = nullptr;
  GlTexture texture_;
  long serial_ = -1;
  bool shown_ = false;
  Rect placed_;
  int width_ = 0, height_ = 0;
};

}  // namespace horror
