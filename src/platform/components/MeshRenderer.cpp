/*
 * Gives each renderer its own material on demand and reports the mesh's visible rectangle to the
 * screen dump, by way of worldCorners and the main camera's canvasBounds.
 */
#include "platform/components/MeshRenderer.h"

#include "platform/components/Camera.h"
#include "platform/core/ScreenDump.h"
#include "platform/core/WorldTransform.h"

namespace horror {

Material& MeshRenderer::material() {
  if (!own_) own_ = sharedMaterial;
  return *own_;
}

void MeshRenderer::dump(DumpWriter& w) const {
  std::string slots;  // the pictures it shows
  for (auto& [slot, a] : renderedMaterial().textures) slots += (slots.empty() ? "" : " ") + slot + "=" + a.path;
  Camera* cam = Camera::main(engine());
  auto corners = worldCorners();
  if (auto r = cam ? cam->canvasBounds(corners) : std::nullopt) w.addAt("Mesh", mesh, *r, slots);
}

std::array<Vec3, 8> MeshRenderer::worldCorners() const {
  // A quad is flat: its bounds have no depth.
  float hz = mesh == "quad" ? 0 : 0.5f;
  std::array<Vec3, 8> out;
  // The three low bits of i choose the sides in x, y and z: i = 5 (binary 101) gives +0.5, -0.5,
  // +hz.
  for (int i = 0; i < 8; ++i)
    out[i] = localToWorld(gameObject(), {i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? hz : -hz});
  return out;
}

HORROR_COMPONENT(MeshRenderer) {
  t.field("mesh", &MeshRenderer::mesh).field("material", &MeshRenderer::sharedMaterial);
}

}  // namespace horror
