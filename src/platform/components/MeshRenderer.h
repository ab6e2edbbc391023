// Draws a 3D object's mesh with a material. `sharedMaterial` is the scene's
// setting; the first call of material() gives this renderer a copy of its own,
// which is drawn from then on, so a change through it (a texture swapped when a
// puzzle is solved) lights up this object alone.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "platform/core/Component.h"
#include "platform/components/Material.h"

namespace horror {

class MeshRenderer : public Component {
 public:
  std::string mesh = "cube";  // a primitive ("cube", "quad", "sphere") or a mesh asset's name
  Material sharedMaterial;

  // This renderer's own material, made from the shared one at the first call.
  Material& material();
  // What is drawn: the own material once made, else the shared one.
  const Material& renderedMaterial() const { return own_ ? *own_ : sharedMaterial; }
  bool hasOwnMaterial() const { return own_.has_value(); }

  // The corners of the mesh's bounds in the world (the primitives fill the unit
  // cube about the object's origin), through its scale, rotation and position.
  std::array<Vec3, 8> worldCorners() const;
  // While in view: the mesh, its material's pictures and its rectangle on the screen.
  void dump(DumpWriter& w) const override;

 private:
  std::optional<Material> own_;
};

}  // namespace horror
