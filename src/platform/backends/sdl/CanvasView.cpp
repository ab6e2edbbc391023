/*
 * Turns the canvas's offset and scale into rounded window pixels, and from these finds whether the
 * area has bands around the canvas, how far a rectangle stretches to fill them, and how clip
 * coordinates move to the area's viewport.
 */
#include "platform/backends/sdl/CanvasView.h"

#include <algorithm>
#include <cmath>

namespace horror {

PixelRect CanvasView::canvasPixels() const {
  return {static_cast<int>(std::lround(offsetX)), static_cast<int>(std::lround(offsetY)),
          static_cast<int>(std::lround(kCanvasWidth * scale)), static_cast<int>(std::lround(kCanvasHeight * scale))};
}

PixelRect CanvasView::areaPixels() const {
  if (areaWidth <= 0 || areaHeight <= 0) return canvasPixels();
  return {0, 0, static_cast<int>(std::lround(areaWidth)), static_cast<int>(std::lround(areaHeight))};
}

bool CanvasView::beyondCanvas() const {
  PixelRect a = areaPixels(), c = canvasPixels();
  return a.w > c.w || a.h > c.h;
}

Rect CanvasView::toAreaEdges(Rect r) const {
  PixelRect a = areaPixels();
  Vec2 tl = toCanvas({static_cast<float>(a.x), static_cast<float>(a.y)});
  Vec2 br = toCanvas({static_cast<float>(a.x + a.w), static_cast<float>(a.y + a.h)});
  Rect e{std::min(r.x, tl.x), std::min(r.y, tl.y), 0, 0};
  e.w = std::max(r.x + r.w, br.x) - e.x, e.h = std::max(r.y + r.h, br.y) - e.y;
  return e;
}

Mat4 CanvasView::canvasToArea() const {
  PixelRect a = areaPixels(), c = canvasPixels();
  Mat4 m;
  // With a canvas 100 pixels wide at x 50 in an area 200 wide, the factor is 0.5 and the shift 0:
  // clip x -1 becomes -0.5, which is pixel 50 again.
  m.at(0, 0) = static_cast<float>(c.w) / a.w;
  m.at(0, 3) = static_cast<float>(2 * (c.x - a.x) + c.w) / a.w - 1;
  m.at(1, 1) = static_cast<float>(c.h) / a.h;  // GL's y goes up, the window's down
  m.at(1, 3) = 1 - static_cast<float>(2 * (c.y - a.y) + c.h) / a.h;
  return m;
}

}  // namespace horror
