/*
 * Solves the perspective map that carries a rectangle onto four given corners, and fits a camera
 * picture over an area with one scale for both axes. Picture points are converted through that
 * same fitted rectangle, so they stay on the picture detail they mark.
 */
#include "platform/render/TagPlane.h"

#include <algorithm>
#include <cmath>

namespace horror {

std::optional<Homography> Homography::rectToQuad(Rect from, const std::array<Vec2, 4>& to) {
  if (from.empty()) return std::nullopt;
  // The unit square onto the quad, in closed form; then the rectangle onto the unit square.
  double x0 = to[0].x, y0 = to[0].y, x1 = to[1].x, y1 = to[1].y, x2 = to[2].x, y2 = to[2].y, x3 = to[3].x,
         y3 = to[3].y;
  double dx1 = x1 - x2, dx2 = x3 - x2, dx3 = x0 - x1 + x2 - x3;
  double dy1 = y1 - y2, dy2 = y3 - y2, dy3 = y0 - y1 + y2 - y3;
  double g = 0, h = 0;
  double det = dx1 * dy2 - dx2 * dy1;
  // Both sums are zero for a parallelogram; g and h then stay 0 and the map is affine.
  if (std::abs(dx3) > 1e-9 || std::abs(dy3) > 1e-9) {
    if (std::abs(det) < 1e-12) return std::nullopt;
    g = (dx3 * dy2 - dx2 * dy3) / det;
    h = (dx1 * dy3 - dx3 * dy1) / det;
  }
  // At u = 1, v = 0 the divisor is 1 + g, which the g * x1 term cancels to leave exactly x1.
  double a = x1 - x0 + g * x1, b = x3 - x0 + h * x3, c = x0;
  double d = y1 - y0 + g * y1, e = y3 - y0 + h * y3, f = y0;
  if (std::abs(a * e - b * d) < 1e-12) return std::nullopt;
  // u = (x - from.x) / from.w, v = (y - from.y) / from.h.
  double sx = 1.0 / from.w, sy = 1.0 / from.h, tx = -from.x * sx, ty = -from.y * sy;
  Homography H;
  auto row = [&](double p, double q, double r) -> std::array<double, 3> { return {p * sx, q * sy, p * tx + q * ty + r}; };
  auto r0 = row(a, b, c), r1 = row(d, e, f), r2 = row(g, h, 1);
  // Not normalised by m[8]: w is 1 at the top left corner of `from`.
  H.m = {r0[0], r0[1], r0[2], r1[0], r1[1], r1[2], r2[0], r2[1], r2[2]};
  return H;
}

Rect coverRect(int width, int height, Rect area) {
  if (width <= 0 || height <= 0 || area.empty()) return {};
  // The larger ratio fills both directions: 640 x 480 on 720 x 1280 takes 2.667, not 1.125, giving
  // x of about -493.
  float s = std::max(area.w / width, area.h / height);
  float w = width * s, h = height * s;
  return {area.x + (area.w - w) / 2, area.y + (area.h - h) / 2, w, h};
}

Rect coverCanvas(int width, int height) { return coverRect(width, height, {0, 0, kCanvasWidth, kCanvasHeight}); }

Vec2 pictureToCanvas(Vec2 p, int width, int height, Rect placed) {
  return {placed.x + p.x * placed.w / width, placed.y + p.y * placed.h / height};
}

Vec2 pictureToCanvas(Vec2 p, int width, int height) {
  return pictureToCanvas(p, width, height, coverCanvas(width, height));
}

std::optional<Vec2> diagonalsMeet(const std::array<Vec2, 4>& q) {
  // q0 + t (q2 - q0) = q1 + s (q3 - q1)
  double ax = q[2].x - q[0].x, ay = q[2].y - q[0].y, bx = q[3].x - q[1].x, by = q[3].y - q[1].y;
  double den = ax * by - ay * bx;
  // Zero when the diagonals are parallel or one has no length.
  if (std::abs(den) < 1e-12) return std::nullopt;
  double t = ((q[1].x - q[0].x) * by - (q[1].y - q[0].y) * bx) / den;
  return Vec2{static_cast<float>(q[0].x + t * ax), static_cast<float>(q[0].y + t * ay)};
}

}  // namespace horror
