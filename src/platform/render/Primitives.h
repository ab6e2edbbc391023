// The meshes the renderer knows by name: "cube" (1 x 1 x 1), "quad" (1 x 1 in the
// x-y plane, seen from -z) and "sphere" (diameter 1), each centred on its object.
// Vertices carry position, normal and texture coordinate (v = 0 at the top of a picture).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/services/Math.h"

namespace horror {

struct MeshData {
  struct Vertex {
    Vec3 position, normal;
    Vec2 uv;
  };
  std::vector<Vertex> vertices;
  std::vector<std::uint16_t> indices;  // triangles
  Vec3 halfExtents;                    // of the bounding box
};

// The primitive of that name, or nullptr when there is none.
const MeshData* primitiveMesh(const std::string& name);

}  // namespace horror
