#include "platform/render/Primitives.h"

#include <cmath>
#include <map>

namespace horror {

namespace {

// A face as a grid of kCells x kCells squares: the light is worked out at the
// vertices, and a wall of the room needs points closer than its corners for it.
constexpr int kCells = 4;

void face(MeshData& m, Vec3 centre, Vec3 right, Vec3 up, Vec3 normal) {
  auto base = static_cast<std::uint16_t>(m.vertices.size());
  // From the top left, rows downwards, as seen from the front (v = 0 at the top).
  for (int row = 0; row <= kCells; ++row)
    for (int col = 0; col <= kCells; ++col) {
      float u = static_cast<float>(col) / kCells, v = static_cast<float>(row) / kCells;
      m.vertices.push_back({centre + right * (2 * u - 1) + up * (1 - 2 * v), normal, {u, v}});
    }
  for (int row = 0; row < kCells; ++row)
    for (int col = 0; col < kCells; ++col) {
      int a = row * (kCells + 1) + col, b = a + kCells + 1;
      for (int i : {a, a + 1, b + 1, a, b + 1, b}) m.indices.push_back(static_cast<std::uint16_t>(base + i));
    }
}

MeshData quad() {
  MeshData m;
  face(m, {}, {0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, -1});
  m.halfExtents = {0.5f, 0.5f, 0};
  return m;
}

MeshData cube() {
  MeshData m;
  const float h = 0.5f;
  // Each face upright and unmirrored as seen from outside the cube.
  face(m, {0, 0, -h}, {h, 0, 0}, {0, h, 0}, {0, 0, -1});
  face(m, {0, 0, h}, {-h, 0, 0}, {0, h, 0}, {0, 0, 1});
  face(m, {-h, 0, 0}, {0, 0, -h}, {0, h, 0}, {-1, 0, 0});
  face(m, {h, 0, 0}, {0, 0, h}, {0, h, 0}, {1, 0, 0});
  face(m, {0, h, 0}, {h, 0, 0}, {0, 0, h}, {0, 1, 0});
  face(m, {0, -h, 0}, {h, 0, 0}, {0, 0, -h}, {0, -1, 0});
  m.halfExtents = {h, h, h};
  return m;
}

MeshData sphere() {
  MeshData m;
  const int rings = 12, segments = 20;
  const float pi = 3.14159265f;
  for (int r = 0; r <= rings; ++r) {
    float v = static_cast<float>(r) / rings, polar = v * pi;
    for (int s = 0; s <= segments; ++s) {
      float u = static_cast<float>(s) / segments, az = u * 2 * pi;
      Vec3 n{std::sin(polar) * std::cos(az), std::cos(polar), std::sin(polar) * std::sin(az)};
      m.vertices.push_back({n * 0.5f, n, {u, v}});
    }
  }
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      auto a = static_cast<std::uint16_t>(r * (segments + 1) + s), b = static_cast<std::uint16_t>(a + segments + 1);
      for (std::uint16_t i : {a, b, static_cast<std::uint16_t>(a + 1), static_cast<std::uint16_t>(a + 1), b,
                              static_cast<std::uint16_t>(b + 1)})
        m.indices.push_back(i);
    }
  m.halfExtents = {0.5f, 0.5f, 0.5f};
  return m;
}

}  // namespace

const MeshData* primitiveMesh(const std::string& name) {
  static const std::map<std::string, MeshData> meshes = {{"cube", cube()}, {"quad", quad()}, {"sphere", sphere()}};
  auto it = meshes.find(name);
  return it == meshes.end() ? nullptr : &it->second;
}

}  // namespace horror
