/*
 * Carries points from world to view space, through the projection matrix to screen pixels, and on
 * to the canvas, and does the way back for touches. Both directions take their scale from
 * projectionMatrix, so a change to it moves drawing and picking together. canvasBounds builds on
 * this path to find what part of a body is visible, and main picks the camera that such callers
 * use.
 */
#include "platform/components/Camera.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/core/WorldTransform.h"

namespace horror {

namespace {
Vec2 screenSize(const Engine& e) {
  // At least one pixel each way, since these sizes are used as divisors.
  return {static_cast<float>(std::max(1, e.screenWidth())), static_cast<float>(std::max(1, e.screenHeight()))};
}
}  // namespace

Vec2 canvasToScreen(const Engine& engine, Vec2 c) {
  Vec2 s = screenSize(engine);
  // The y axis flips between the two. On a 1440 x 2560 screen, canvas point (180, 320) becomes x =
  // 180 / 720 * 1440 = 360 and y = (1280 - 320) / 1280 * 2560 = 1920.
  return {c.x / kCanvasWidth * s.x, (kCanvasHeight - c.y) / kCanvasHeight * s.y};
}

Vec2 screenToCanvas(const Engine& engine, Vec2 p) {
  Vec2 s = screenSize(engine);
  return {p.x / s.x * kCanvasWidth, kCanvasHeight - p.y / s.y * kCanvasHeight};
}

void Camera::setOrthographic(bool on) {
  orthographic = on;
  ++projectionVersion_;
}

float Camera::aspect() const {
  Vec2 s = screenSize(engine());
  return s.x / s.y;
}

float Camera::halfHeightAt(float depth) const {
  // Clip y is view y over this height: the inverse of the projection's y scale.
  float scaleY = projectionMatrix().at(1, 1);
  // An orthographic size of 5 gives a y scale of 0.2 and a half height of 5 at any depth; in
  // perspective the height grows in step with depth.
  return orthographic ? 1 / scaleY : depth / scaleY;
}

Mat4 Camera::viewMatrix() const { return Mat4::view(worldPosition(gameObject()), worldRotation(gameObject())); }

Mat4 Camera::projectionMatrix() const {
  return orthographic ? Mat4::orthographic(orthographicSize * aspect(), orthographicSize, nearClipPlane, farClipPlane)
                      : Mat4::perspective(fieldOfView, aspect(), nearClipPlane, farClipPlane);
}

Vec3 Camera::worldToView(Vec3 world) const {
  return viewMatrix().point(world);
}

Vec3 Camera::viewToScreen(Vec3 v) const {
  Vec2 s = screenSize(engine());
  Vec4 clip = projectionMatrix() * Vec4{v.x, v.y, v.z, 1};
  // A zero w makes these infinite or NaN; the test below, negated so that a NaN w fails it too,
  // then answers 0, 0 with the depth kept.
  float x = clip.x / clip.w, y = clip.y / clip.w;
  // A camera with no size or no angle of view sees nothing.
  if (!(std::abs(clip.w) > 1e-12f) || !std::isfinite(x) || !std::isfinite(y)) return {0, 0, v.z};
  return {(x + 1) / 2 * s.x, (y + 1) / 2 * s.y, v.z};
}

Vec3 Camera::worldToScreen(Vec3 world) const { return viewToScreen(worldToView(world)); }

Vec3 Camera::screenToWorld(Vec2 screen, float depth) const {
  Vec2 s = screenSize(engine());
  float halfH = halfHeightAt(depth);
  float halfW = halfH * s.x / s.y;
  // Pixel 0 maps to -halfW, the middle of the screen to 0 and the right edge to +halfW.
  float ox = (screen.x / s.x * 2 - 1) * halfW;
  float oy = (screen.y / s.y * 2 - 1) * halfH;
  return worldPosition(gameObject()) + worldRotation(gameObject()).rotate(Vec3{ox, oy, depth});
}

Ray Camera::screenRay(Vec2 screen) const {
  Vec3 nearPoint = screenToWorld(screen, nearClipPlane);
  // Orthographic rays all run parallel to the camera's axis; perspective rays fan out from its
  // position, through the point one unit deep.
  Vec3 direction = orthographic ? worldRotation(gameObject()).rotate({0, 0, 1})
                                : screenToWorld(screen, 1) - worldPosition(gameObject());
  float len = direction.length();
  return {nearPoint, len > 0 ? direction * (1 / len) : Vec3{0, 0, 1}};
}

std::optional<Rect> Camera::canvasBounds(std::span<const Vec3> world) const {
  std::vector<Vec3> view;
  for (Vec3 p : world) view.push_back(worldToView(p));
  // The points in front of the near plane, and where the lines between a point in
  // front and one behind cross it: the corners of the part that can be seen.
  std::vector<Vec3> seen;
  for (std::size_t i = 0; i < view.size(); ++i) {
    if (view[i].z >= nearClipPlane) seen.push_back(view[i]);
    for (std::size_t j = i + 1; j < view.size(); ++j) {
      Vec3 a = view[i], b = view[j];
      if ((a.z < nearClipPlane) == (b.z < nearClipPlane)) continue;
      // With the near plane at 0.3, a.z = 1.3 and b.z = -0.7 give t = -1 / -2 = 0.5, halfway
      // along. The depths lie on opposite sides of the plane, so the divisor is not zero.
      float t = (nearClipPlane - a.z) / (b.z - a.z);
      seen.push_back(a + (b - a) * t);
    }
  }
  float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  bool any = false;
  for (Vec3 v : seen) {
    // Points beyond the far plane are dropped, not cut at it as at the near plane.
    if (v.z > farClipPlane) continue;
    Vec3 sp = viewToScreen(v);
    Vec2 c = screenToCanvas(engine(), {sp.x, sp.y});
    x0 = std::min(x0, c.x), x1 = std::max(x1, c.x);
    y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
    any = true;
  }
  if (!any) return std::nullopt;
  x0 = std::max(x0, 0.0f), y0 = std::max(y0, 0.0f);
  x1 = std::min(x1, kCanvasWidth), y1 = std::min(y1, kCanvasHeight);
  // Also turns away a body seen exactly edge-on, whose rectangle has no area.
  if (x1 <= x0 || y1 <= y0) return std::nullopt;
  return Rect{x0, y0, x1 - x0, y1 - y0};
}

Camera* Camera::main(Engine& engine) {
  Camera* first = nullptr;
  std::vector<GameObject*> stack;
  for (auto* root : engine.roots()) {
    stack.push_back(root);
    while (!stack.empty()) {
      GameObject* o = stack.back();
      stack.pop_back();
      if (!o->activeInHierarchy()) continue;
      if (auto* c = o->getComponent<Camera>(); c && c->isLive()) {
        if (o->tag == "MainCamera") return c;
        if (!first) first = c;
      }
      // Pushed in reverse so that the first child is popped first, which keeps the walk in tree
      // order.
      for (auto it = o->children().rbegin(); it != o->children().rend(); ++it) stack.push_back(it->get());
    }
  }
  return first;
}

HORROR_COMPONENT(Camera) {
  t.field("orthographic", &Camera::orthographic)
      .field("orthographicSize", &Camera::orthographicSize)
      .field("fieldOfView", &Camera::fieldOfView)
      .field("nearClipPlane", &Camera::nearClipPlane)
      .field("farClipPlane", &Camera::farClipPlane)
      .field("backgroundColor", &Camera::backgroundColor);
}

}  // namespace horror
