#include "platform/backends/sdl/CameraLayer.h"

#include <algorithm>

#include "platform/components/ArTargetSystem.h"
#include "platform/components/CameraBackdrop.h"
#include "platform/components/ImageTarget.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/services/ArTracker.h"
#include "platform/services/CameraPicture.h"
#include "platform/services/QrReader.h"

namespace horror {

namespace {
// The bounds of every control below `o` (its own rect included).
void bounds(const GameObject& o, float& x0, float& y0, float& x1, float& y1) {
  const Rect& r = o.transform.rect;
  if (!r.empty())
    x0 = std::min(x0, r.x), y0 = std::min(y0, r.y), x1 = std::max(x1, r.x + r.w), y1 = std::max(y1, r.y + r.h);
  for (auto& c : o.children()) bounds(*c, x0, y0, x1, y1);
}
}  // namespace

void CameraLayer::begin(Engine& engine, const CanvasView& view) {
  engine_ = &engine;
  shown_ = false;
  placed_ = {};
  CameraPicture* picture = engine.service<CameraPicture>();
  if (!picture || !picture->live(engine.clock().time())) return;
  QrReader* qr = engine.service<QrReader>();
  if (!(qr && qr->scanning()) && !anyLiveImageTarget(engine)) return;
  if (picture->serial() != serial_) {
    if (picture->upload()) {
      // The texels go from their source straight into the texture, at the source's size.
      if (!texture_) {
        const std::uint8_t black[4] = {0, 0, 0, 255};
        texture_ = gl_.createTexture(black, 1, 1, true);
      }
      picture->upload()(texture_.id);
    } else {
      gl_.updateTexture(texture_, picture->rgba().data(), picture->width(), picture->height());
    }
    serial_ = picture->serial();
  }
  if (!texture_) return;
  width_ = picture->width(), height_ = picture->height();
  // Without bands the area's edges, rounded to pixels, would move the picture by a hair.
  placed_ = view.beyondCanvas() ? coverRect(width_, height_, view.toAreaEdges({0, 0, kCanvasWidth, kCanvasHeight}))
                                : coverCanvas(width_, height_);
  shown_ = true;
}

bool CameraLayer::hides(const GameObject& o) const {
  if (!shown_) return false;
  auto* b = o.getComponent<CameraBackdrop>();
  return b && b->isLive();
}

std::optional<Homography> CameraLayer::tagPlane(const GameObject& o) const {
  if (!shown_) return std::nullopt;
  auto* target = o.getComponent<ImageTarget>();
  if (!target || !target->isLive() || !target->isTracked()) return std::nullopt;
  ArTracker* tracker = engine_->service<ArTracker>();
  auto pose = tracker ? tracker->pose(target->targetName) : std::nullopt;
  // Corners of another picture than the one shown (a frame not yet drawn) would misplace it.
  if (!pose || pose->frameWidth != width_ || pose->frameHeight != height_) return std::nullopt;
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (auto& c : o.children()) bounds(*c, x0, y0, x1, y1);
  if (x1 <= x0 || y1 <= y0) return std::nullopt;
  float side = x1 - x0, cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  std::array<Vec2, 4> onCanvas;
  // The tracker's pixel coordinates count from pixel centres, the picture's texels from
  // their corners; the corners go where the picture is drawn, so the controls stand on the tag.
  for (int i = 0; i < 4; ++i)
    onCanvas[i] = pictureToCanvas(pose->corners[i] + Vec2{0.5f, 0.5f}, width_, height_, placed_);
  return Homography::rectToQuad({cx - side / 2, cy - side / 2, side, side}, onCanvas);
}

}  // namespace horror
