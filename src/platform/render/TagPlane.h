// Drawing on a tracked tag: the camera's picture laid over the portrait canvas, or over
// the whole screen around it (cover-fit: all of it filled, the picture's aspect kept,
// the overflow cut evenly off both sides), and the plane homography that carries the controls under an
// image target from their authored place onto the tag as the camera sees it.
#pragma once

#include <array>
#include <optional>

#include "platform/services/Math.h"

namespace horror {

// x' = (m0 x + m1 y + m2) / w, y' = (m3 x + m4 y + m5) / w, w = m6 x + m7 y + m8.
struct Homography {
  std::array<double, 9> m{1, 0, 0, 0, 1, 0, 0, 0, 1};
  double w(Vec2 p) const { return m[6] * p.x + m[7] * p.y + m[8]; }
  Vec2 apply(Vec2 p) const {
    double d = w(p);
    return {static_cast<float>((m[0] * p.x + m[1] * p.y + m[2]) / d),
            static_cast<float>((m[3] * p.x + m[4] * p.y + m[5]) / d)};
  }
  // The rectangle `from` (corners tl, tr, br, bl) onto the quad `to`; none when `to`
  // is degenerate.
  static std::optional<Homography> rectToQuad(Rect from, const std::array<Vec2, 4>& to);
};

// Where a camera picture of `width` × `height` lies on the canvas when cover-fitted to
// `area` (canvas units), and to the canvas alone.
Rect coverRect(int width, int height, Rect area);
Rect coverCanvas(int width, int height);
// A point of that picture on the canvas, the picture placed at `placed`, or cover-fitted
// to the canvas.
Vec2 pictureToCanvas(Vec2 p, int width, int height, Rect placed);
Vec2 pictureToCanvas(Vec2 p, int width, int height);
// The point where a quad's diagonals cross (the projected centre of the rectangle it shows).
std::optional<Vec2> diagonalsMeet(const std::array<Vec2, 4>& q);

}  // namespace horror
