// Reads a scene file into a Scene without bringing it to life; the engine awakens
// it only when the whole file has been read and every reference resolved, so a
// broken file never leaves a half-built scene. Format: docs/formats.md.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/Scene.h"

namespace horror {

class Engine;
struct LoadContext;

struct SceneLoadResult {
  std::unique_ptr<Scene> scene;  // null on failure
  std::string error;             // "FILE: JSON.PATH: message"
};

class SceneLoader {
 public:
  explicit SceneLoader(Engine& engine) : engine_(engine) {}
  // The scene's name is the file name without ".scene.json".
  SceneLoadResult load(const std::filesystem::path& file);
  // From text, for tests and fuzzing; assets are looked up below `assetRoot`.
  SceneLoadResult loadText(const std::string& text, const std::string& name, const std::string& fileLabel,
                           const std::filesystem::path& assetRoot);

 private:
  Engine& engine_;
};

}  // namespace horror
