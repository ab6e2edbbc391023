// A surface description for 3D renderers: a tint and pictures in named texture
// slots ("_MainTex", "_EmissionMap", ...). The renderer decides how each slot is
// drawn; a slot that is not set is simply absent.
//
// In a scene file: {"color": "#ffffff", "textures": {"_MainTex": "wall.png"}}.
#pragma once

#include <map>
#include <string>

#include "platform/services/Math.h"
#include "platform/core/Registry.h"

namespace horror {

struct Material {
  Color color;
  std::map<std::string, Asset> textures;  // slot name -> picture below the scene folder

  // An empty asset clears the slot.
  void setTexture(const std::string& slot, Asset picture);
  // The picture in a slot, or nullptr when the slot is not set.
  const Asset* texture(const std::string& slot) const;
};

template <>
struct FieldCodec<Material> {
  static ReadResult read(const json& j, Material& m, LoadContext& c);
  static json write(const Material& m);
  static std::string name() { return "material"; }
};

}  // namespace horror
