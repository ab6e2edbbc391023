#include "platform/components/MeshRenderer.h"

#include "platform/core/ScreenDump.h"

namespace horror {

Material& MeshRenderer::material() {
  if (!own_) own_ = sharedMaterial;
  return *own_;
}

void MeshRenderer::dump(DumpWriter& w) const {
  std::string slots;
  for (auto& [slot, a] : renderedMaterial().textures) slots += (slots.empty() ? "" : " ") + slot + "=" + a.path;
  w.add("Mesh", mesh, slots);
}

HORROR_COMPONENT(MeshRenderer) {
  t.field("mesh", &MeshRenderer::mesh).field("material", &MeshRenderer::sharedMaterial);
}

}  // namespace horror
