/*
 * Holds the geometry tests for world-space boxes and spheres, and ties each collider's enabled
 * time to its membership of the physics world. overlaps() and rayDistance() work on Shape3D values
 * alone and branch on the kind of shape. Both assume that a box's axes are unit length and
 * perpendicular.
 */
#include "platform/backends/physics3d/Collider3D.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/backends/physics3d/PhysicsWorld3D.h"
#include "platform/backends/physics3d/Rigidbody3D.h"

namespace horror {

namespace {
float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// Closest point of a box to p.
Vec3 closest(const Shape3D& box, Vec3 p) {
  Vec3 d = p - box.centre;
  Vec3 q = box.centre;
  const float h[3] = {box.half.x, box.half.y, box.half.z};
  // Along each axis the offset is clamped to the box: with half extent 1, an offset of 3 stops at
  // 1 and 0.4 stays, so a point inside is its own closest point.
  for (int i = 0; i < 3; ++i) q = q + box.axes[i] * std::clamp(dot(d, box.axes[i]), -h[i], h[i]);
  return q;
}

// Half the length of the box's shadow on the axis. The axis need not be unit length, since the
// centre distance it is compared with scales equally.
float projectedRadius(const Shape3D& box, Vec3 axis) {
  return box.half.x * std::abs(dot(box.axes[0], axis)) + box.half.y * std::abs(dot(box.axes[1], axis)) +
         box.half.z * std::abs(dot(box.axes[2], axis));
}

// Separating-axis test: the 3 + 3 face normals and the 9 edge cross products.
bool boxes(const Shape3D& a, const Shape3D& b) {
  Vec3 t = b.centre - a.centre;
  auto separated = [&](Vec3 axis) {
    if (axis.sqrMagnitude() < 1e-10f) return false;  // parallel edges: covered by the faces
    return std::abs(dot(t, axis)) > projectedRadius(a, axis) + projectedRadius(b, axis);
  };
  for (int i = 0; i < 3; ++i)
    if (separated(a.axes[i]) || separated(b.axes[i])) return false;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (separated(cross(a.axes[i], b.axes[j]))) return false;
  return true;
}
}  // namespace

bool overlaps(const Shape3D& a, const Shape3D& b) {
  using K = Shape3D::Kind;
  if (a.kind == K::Sphere && b.kind == K::Sphere) {
    float r = a.radius + b.radius;
    // Squared lengths avoid a square root; touching exactly counts as overlap.
    return (a.centre - b.centre).sqrMagnitude() <= r * r;
  }
  if (a.kind == K::Box && b.kind == K::Box) return boxes(a, b);
  const Shape3D& box = a.kind == K::Box ? a : b;
  const Shape3D& sphere = a.kind == K::Box ? b : a;
  return (closest(box, sphere.centre) - sphere.centre).sqrMagnitude() <= sphere.radius * sphere.radius;
}

std::optional<float> rayDistance(const Shape3D& s, Vec3 origin, Vec3 direction) {
  if (s.kind == Shape3D::Kind::Sphere) {
    Vec3 m = origin - s.centre;
    float b = dot(m, direction), c = m.sqrMagnitude() - s.radius * s.radius;
    // c <= 0 means the origin is in or on the sphere. Past that, b > 0 means the ray points away
    // from it.
    if (c <= 0) return 0.0f;
    if (b > 0) return std::nullopt;
    float disc = b * b - c;
    if (disc < 0) return std::nullopt;
    // The nearer root. From 5 units away, aimed at the centre of a radius 1 sphere, b = -5, c =
    // 24, disc = 1 and the distance is 4.
    return -b - std::sqrt(disc);
  }
  // Slabs: the ray's entry and exit along each of the box's axes.
  Vec3 d = origin - s.centre;
  const float h[3] = {s.half.x, s.half.y, s.half.z};
  // Starting at 0 makes an origin inside the box return 0, and a box behind the origin fail
  // because it leaves before 0.
  float enter = 0, leave = INFINITY;
  for (int i = 0; i < 3; ++i) {
    float o = dot(d, s.axes[i]), v = dot(direction, s.axes[i]);
    // A ray parallel to this pair of faces never crosses them, so it misses unless it starts
    // between them; this also avoids dividing by zero.
    if (std::abs(v) < 1e-12f) {
      if (std::abs(o) > h[i]) return std::nullopt;
      continue;
    }
    float t0 = (-h[i] - o) / v, t1 = (h[i] - o) / v;
    if (t0 > t1) std::swap(t0, t1);
    enter = std::max(enter, t0), leave = std::min(leave, t1);
    if (enter > leave) return std::nullopt;
  }
  return enter;
}

bool Collider3D::moving() const {
  for (const GameObject* o = &gameObject(); o; o = o->parent())
    if (auto* rb = o->getComponent<Rigidbody3D>(); rb && rb->isLive()) return true;
  return false;
}

void Collider3D::onEnable() {
  world_ = &PhysicsWorld3D::of(engine());
  world_->add(*this);
}

void Collider3D::onDisable() {
  if (world_) world_->remove(*this);
}

}  // namespace horror
