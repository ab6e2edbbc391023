/*
 * Collects what a renderer needs for one picture of the scene, and places controls on the canvas.
 * WorldFrame::of takes the main camera, then visits the active objects in tree order and turns
 * their live components into draw records with world matrices and canvas bounds. Sprites are
 * sorted at the end, while the other lists keep tree order. placeControl works separately on a
 * control's rectangle, and its result gives corners and bounds.
 */
#include "platform/render/WorldFrame.h"

#include <algorithm>
#include <cmath>
#include <span>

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

// Walks with an explicit stack. Roots and children are pushed in reverse so that the first one is
// popped first, and an inactive object is skipped before its children are pushed, which leaves out
// its whole subtree.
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

// The frame borrows the camera, the objects and the sprite names by pointer, so it must not be
// used after the scene's objects are gone. Without a main camera it comes back with no draws.
WorldFrame WorldFrame::of(Engine& engine) {
  WorldFrame f;
  const Camera* cam = Camera::main(engine);
  if (!cam) return f;
  f.camera = cam;
  f.viewProjection = cam->projectionMatrix() * cam->viewMatrix();
  f.eye = worldPosition(cam->gameObject());
  f.forward = worldRotation(cam->gameObject()).rotate({0, 0, 1});
  f.background = cam->backgroundColor;
  auto bounds = [&](std::span<const Vec3> corners) { return cam->canvasBounds(corners).value_or(Rect{}); };
  forEachActive(engine, [&](GameObject& o) {
    for (auto& c : o.components()) {
      if (!c->isLive()) continue;
      Component* comp = c.get();
      if (auto* m = dynamic_cast<MeshRenderer*>(comp)) {
        MeshDraw d;
        d.object = &o;
        d.mesh = m->mesh;
        // Null for a name that is not a primitive; the draw is listed all the same, so its user
        // must check.
        d.data = primitiveMesh(m->mesh);
        Vec3 p = worldPosition(o), s = worldScale(o);
        Quat q = worldRotation(o);
        d.model = Mat4::trs(p, q, s);
        d.normal = Mat4::normalMatrix(q, s);
        const Material& mat = m->renderedMaterial();
        d.color = mat.color;
        d.mainTexture = mat.texture("_MainTex");
        d.emission = mat.texture("_EmissionMap");
        // The object's own live light wins over its parent's. Intensity is capped at 1 here:
        // colour 1, 0.5, 0 at intensity 0.5 glows 0.5, 0.25, 0, and at intensity 3 it glows in its
        // plain colour.
        for (const GameObject* g : {&o, o.parent()})
          if (auto* l = g ? g->getComponent<Light>() : nullptr; l && l->isLive()) {
            float k = std::clamp(l->intensity, 0.0f, 1.0f);
            d.glow = {l->color.r * k, l->color.g * k, l->color.b * k, 1};
            break;
          }
        d.screen = bounds(m->worldCorners());
        f.meshes.push_back(std::move(d));
      } else if (auto* s = dynamic_cast<SpriteRenderer*>(comp)) {
        SpriteDraw d;
        d.object = &o;
        d.sprite = s->sprite.empty() ? nullptr : &s->sprite;
        Vec3 p = worldPosition(o);
        d.model = Mat4::trs(p, worldRotation(o), mulv(worldScale(o), {s->size.x, s->size.y, 1}));
        d.color = s->color;
        d.sortingOrder = s->sortingOrder;
        Vec3 rel = p - f.eye;
        // Distance along the view direction, not straight to the eye: a sprite 5 ahead and 3 to
        // the side has depth 5, and one behind the camera is negative.
        d.depth = rel.x * f.forward.x + rel.y * f.forward.y + rel.z * f.forward.z;
        if (s->color.a > 0) d.screen = bounds(s->worldCorners());  // faded out: not seen
        f.sprites.push_back(std::move(d));
      } else if (auto* l = dynamic_cast<Light*>(comp)) {
        f.lights.push_back({worldPosition(o), l->color, l->intensity, l->range});
      }
      if (auto* ps = dynamic_cast<ParticleSource*>(comp)) {
        ParticleDraw d;
        d.object = &o;
        // Particle positions have only x and y, so they all take the object's world z.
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
    // Sprites equal in both order and depth stay in tree order, because the sort is stable.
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

// At angle 0 the corners run top left, top right, bottom right, bottom left. A positive quarter
// turn takes the right-hand side to the top.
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
  // Sums the positions up the chain: where the object's origin would be with every transform at
  // rest.
  Vec3 rest;
  for (const GameObject* a = &o; a; a = a->parent()) {
    const Transform& t = a->transform;
    if (!(t.rotation == Quat{}) || !(t.scale == Vec3{1, 1, 1})) moved = true;
    rest = rest + t.position;
  }
  if (!moved) return p;
  // Transforms have y up and the canvas has y down, hence the flip here and back below.
  // Subtracting rest gives the centre in the object's own space: for a root at x = 100 with scale
  // 2, a centre at x = 150 is 50 away and lands at 100 + 2 * 50 = 200.
  Vec3 up{p.centre.x, kCanvasHeight - p.centre.y, 0};
  Vec3 at = localToWorld(o, up - rest);
  p.centre = {at.x, kCanvasHeight - at.y};
  Vec3 s = worldScale(o);
  // A mirroring negative scale must not give a negative size.
  p.size = {r.w * std::abs(s.x), r.h * std::abs(s.y)};
  Vec3 x = worldRotation(o).rotate({1, 0, 0});
  p.angle = std::atan2(x.y, x.x);
  return p;
}

}  // namespace horror
