#include "platform/render/WorldFrame.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/components/Camera.h"
#include "platform/components/Light.h"
#include "platform/components/MeshRenderer.h"
#include "platform/components/ParticleSource.h"
#include "platform/components/SpriteRenderer.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/WorldTransform.h"
#include "platform/render/Primitives.h"

namespace horror {

namespace {

constexpr float kNear = 0.3f, kFar = 1000.0f;

template <class F>
void forEachActive(Engine& engine, F&& fn) {
  // Tree order: parents before children, siblings in scene order.
  std::vector<GameObject*> stack;
  auto roots = engine.roots();
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back(*it);
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    if (!o->activeInHierarchy()) continue;
    fn(*o);
    for (auto it = o->children().rbegin(); it != o->children().rend(); ++it) stack.push_back(it->get());
  }
}

Vec3 mulv(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

}  // namespace

WorldView WorldView::of(Engine& engine) {
  WorldView v;
  float aspect = static_cast<float>(std::max(1, engine.screenWidth())) / std::max(1, engine.screenHeight());
  Quat q;
  v.eye = {0, 0, -10};
  float size = 5, fov = 60, nearPlane = kNear, farPlane = kFar;
  if (Camera* cam = Camera::main(engine)) {
    nearPlane = cam->nearClipPlane, farPlane = cam->farClipPlane;
    v.eye = worldPosition(cam->gameObject());
    q = worldRotation(cam->gameObject());
    v.orthographic = cam->orthographic;
    size = cam->orthographicSize;
    fov = cam->fieldOfView;
    v.background = cam->backgroundColor;
  }
  v.view = Mat4::view(v.eye, q);
  v.projection = v.orthographic ? Mat4::orthographic(size * aspect, size, nearPlane, farPlane)
                                : Mat4::perspective(fov, aspect, nearPlane, farPlane);
  v.viewProjection = v.projection * v.view;
  return v;
}

std::optional<Vec2> WorldView::toCanvas(Vec3 world) const {
  Vec4 c = viewProjection * Vec4{world.x, world.y, world.z, 1};
  if (c.w <= 1e-6f) return std::nullopt;
  return Vec2{(c.x / c.w + 1) * 0.5f * kCanvasWidth, (1 - c.y / c.w) * 0.5f * kCanvasHeight};
}

Rect WorldView::canvasBounds(const Mat4& model, Vec3 h) const {
  // Corners in front of the near plane only: enough for objects wholly in front or
  // beside the camera; a box that the camera stands in reaches the canvas edges.
  Mat4 mvp = viewProjection * model;
  float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = -x0, y1 = -x0;
  bool behind = false, any = false;
  for (int i = 0; i < 8; ++i) {
    Vec4 c = mvp * Vec4{i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z, 1};
    if (c.w <= kNear * 0.5f) {
      behind = true;
      continue;
    }
    any = true;
    float x = (c.x / c.w + 1) * 0.5f * kCanvasWidth, y = (1 - c.y / c.w) * 0.5f * kCanvasHeight;
    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  }
  if (!any) return {};
  if (behind) x0 = std::min(x0, 0.0f), y0 = std::min(y0, 0.0f), x1 = std::max(x1, kCanvasWidth),
              y1 = std::max(y1, kCanvasHeight);
  x0 = std::max(x0, 0.0f), y0 = std::max(y0, 0.0f);
  x1 = std::min(x1, kCanvasWidth), y1 = std::min(y1, kCanvasHeight);
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

WorldFrame WorldFrame::of(Engine& engine) {
  WorldFrame f;
  f.view = WorldView::of(engine);
  Vec3 forward{f.view.view.at(2, 0), f.view.view.at(2, 1), f.view.view.at(2, 2)};
  forEachActive(engine, [&](GameObject& o) {
    for (auto& c : o.components()) {
      if (!c->isLive()) continue;
      Component* comp = c.get();
      if (auto* m = dynamic_cast<MeshRenderer*>(comp)) {
        MeshDraw d;
        d.object = &o;
        d.mesh = m->mesh;
        d.data = primitiveMesh(m->mesh);
        Vec3 p = worldPosition(o), s = worldScale(o);
        Quat q = worldRotation(o);
        d.model = Mat4::trs(p, q, s);
        d.normal = Mat4::normalMatrix(q, s);
        const Material& mat = m->renderedMaterial();
        d.color = mat.color;
        d.mainTexture = mat.texture("_MainTex");
        d.emission = mat.texture("_EmissionMap");
        for (const GameObject* g : {&o, o.parent()})
          if (auto* l = g ? g->getComponent<Light>() : nullptr; l && l->isLive()) {
            float k = std::clamp(l->intensity, 0.0f, 1.0f);
            d.glow = {l->color.r * k, l->color.g * k, l->color.b * k, 1};
            break;
          }
        d.screen = f.view.canvasBounds(d.model, d.data ? d.data->halfExtents : Vec3{0.5f, 0.5f, 0.5f});
        f.meshes.push_back(std::move(d));
      } else if (auto* s = dynamic_cast<SpriteRenderer*>(comp)) {
        SpriteDraw d;
        d.object = &o;
        d.sprite = s->sprite.empty() ? nullptr : &s->sprite;
        Vec3 p = worldPosition(o);
        d.model = Mat4::trs(p, worldRotation(o), mulv(worldScale(o), {s->size.x, s->size.y, 1}));
        d.color = s->color;
        d.sortingOrder = s->sortingOrder;
        Vec3 rel = p - f.view.eye;
        d.depth = rel.x * forward.x + rel.y * forward.y + rel.z * forward.z;
        d.screen = f.view.canvasBounds(d.model, {0.5f, 0.5f, 0});
        f.sprites.push_back(std::move(d));
      } else if (auto* l = dynamic_cast<Light*>(comp)) {
        f.lights.push_back({worldPosition(o), l->color, l->intensity, l->range});
      }
      if (auto* ps = dynamic_cast<ParticleSource*>(comp)) {
        ParticleDraw d;
        d.object = &o;
        float z = worldPosition(o).z;
        for (Vec2 p : ps->particlePositions()) d.positions.push_back({p.x, p.y, z});
        d.radius = ps->drawnRadius();
        d.color = ps->drawnColor();
        if (!d.positions.empty()) f.particles.push_back(std::move(d));
      }
    }
  });
  // Lower orders first; within an order the farther sprite first, so the nearer covers it.
  std::stable_sort(f.sprites.begin(), f.sprites.end(), [](const SpriteDraw& a, const SpriteDraw& b) {
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
    return a.depth > b.depth;
  });
  return f;
}

Rect ControlPlacement::bounds() const {
  Vec2 c[4];
  corners(c);
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (auto& p : c) x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  return {x0, y0, x1 - x0, y1 - y0};
}

void ControlPlacement::corners(Vec2 out[4]) const {
  float cs = std::cos(angle), sn = std::sin(angle);
  const Vec2 local[4] = {{-size.x / 2, -size.y / 2}, {size.x / 2, -size.y / 2}, {size.x / 2, size.y / 2},
                         {-size.x / 2, size.y / 2}};
  // Counter-clockwise on a y-down canvas.
  for (int i = 0; i < 4; ++i)
    out[i] = {centre.x + local[i].x * cs + local[i].y * sn, centre.y - local[i].x * sn + local[i].y * cs};
}

ControlPlacement placeControl(const GameObject& o, Rect r) {
  ControlPlacement p;
  p.centre = {r.x + r.w / 2, r.y + r.h / 2};
  p.size = {r.w, r.h};
  // The rectangle is where the control sits while every transform on the way up is
  // at rest (no rotation, scale 1); positions then only add up. The chain's actual
  // placement moves it from there.
  bool moved = false;
  Vec3 rest;
  for (const GameObject* a = &o; a; a = a->parent()) {
    const Transform& t = a->transform;
    if (!(t.rotation == Quat{}) || !(t.scale == Vec3{1, 1, 1})) moved = true;
    rest = rest + t.position;
  }
  if (!moved) return p;
  Vec3 up{p.centre.x, kCanvasHeight - p.centre.y, 0};
  Vec3 at = localToWorld(o, up - rest);
  p.centre = {at.x, kCanvasHeight - at.y};
  Vec3 s = worldScale(o);
  p.size = {r.w * std::abs(s.x), r.h * std::abs(s.y)};
  Vec3 x = worldRotation(o).rotate({1, 0, 0});
  p.angle = std::atan2(x.y, x.x);
  return p;
}

}  // namespace horror
