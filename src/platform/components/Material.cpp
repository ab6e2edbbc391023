/*
 * Keeps a material's texture slots free of empty assets when they are set through setTexture, and
 * converts materials to and from scene JSON. Reading is strict: an unknown key or a wrong type
 * ends it with a message.
 */
#include "platform/components/Material.h"

namespace horror {

void Material::setTexture(const std::string& slot, Asset picture) {
  if (picture.empty())
    textures.erase(slot);
  else
    textures[slot] = std::move(picture);
}

const Asset* Material::texture(const std::string& slot) const {
  auto it = textures.find(slot);
  return it == textures.end() ? nullptr : &it->second;
}

ReadResult FieldCodec<Material>::read(const json& j, Material& m, LoadContext& c) {
  if (!j.is_object()) return std::string("expected a material {\"color\", \"textures\"}, got ") + j.type_name();
  // Starts from defaults, so keys left out do not keep values from an earlier read.
  m = Material{};
  // The context's path is extended for each key and restored only on success, so after an error it
  // still points at the offending entry.
  std::string base = c.jsonPath;
  for (auto& [key, value] : j.items()) {
    c.jsonPath = base + "." + key;
    if (key == "color") {
      if (auto e = FieldCodec<Color>::read(value, m.color, c)) return e;
    } else if (key == "textures") {
      if (!value.is_object()) return std::string("expected texture slots {\"_MainTex\": PATH}");
      for (auto& [slot, path] : value.items()) {
        c.jsonPath = base + ".textures." + slot;
        Asset a;
        if (auto e = FieldCodec<Asset>::read(path, a, c)) return e;
        m.setTexture(slot, std::move(a));
      }
    } else {
      return "unknown material key \"" + key + "\"";
    }
  }
  c.jsonPath = base;
  return {};
}

json FieldCodec<Material>::write(const Material& m) {
  json slots = json::object();
  for (auto& [slot, a] : m.textures) slots[slot] = a.path;
  return {{"color", FieldCodec<Color>::write(m.color)}, {"textures", slots}};
}

}  // namespace horror
