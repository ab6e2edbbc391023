// A loaded scene: its name, the folder its assets are read from, and its root objects.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/GameObject.h"

namespace horror {

class Scene {
 public:
  explicit Scene(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }
  std::filesystem::path assetRoot;
  std::filesystem::path file;

  const std::vector<std::shared_ptr<GameObject>>& roots() const { return roots_; }
  void addRoot(std::shared_ptr<GameObject> o) { roots_.push_back(std::move(o)); }
  std::shared_ptr<GameObject> takeRoot(GameObject& o);
  // By slash-separated path from a root, or by name anywhere when the text holds no '/'.
  GameObject* find(std::string_view nameOrPath, bool includeInactive) const;

 private:
  std::string name_;
  std::vector<std::shared_ptr<GameObject>> roots_;
};

// Depth-first search by name below (and including) `o`.
GameObject* findByName(GameObject& o, std::string_view name, bool includeInactive);

}  // namespace horror
