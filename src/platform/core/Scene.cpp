/*
 * Keeps the scene's list of root objects and searches the trees below them. A search without '/'
 * goes depth first through each root in order; one with '/' picks roots by the first part and
 * leaves the rest to findPath.
 */
#include "platform/core/Scene.h"

#include <algorithm>

namespace horror {

std::shared_ptr<GameObject> Scene::takeRoot(GameObject& o) {
  auto it = std::find_if(roots_.begin(), roots_.end(), [&](auto& p) { return p.get() == &o; });
  if (it == roots_.end()) return nullptr;
  auto p = *it;
  roots_.erase(it);
  return p;
}

GameObject* findByName(GameObject& o, std::string_view name, bool includeInactive) {
  // An inactive object hides its whole subtree from the search.
  if (!includeInactive && !o.activeInHierarchy()) return nullptr;
  if (o.name == name) return &o;
  for (auto& c : o.children())
    if (auto* f = findByName(*c, name, includeInactive)) return f;
  return nullptr;
}

GameObject* Scene::find(std::string_view nameOrPath, bool includeInactive) const {
  auto slash = nameOrPath.find('/');
  if (slash == std::string_view::npos) {
    for (auto& r : roots_)
      if (auto* f = findByName(*r, nameOrPath, includeInactive)) return f;
    return nullptr;
  }
  auto head = nameOrPath.substr(0, slash);
  for (auto& r : roots_) {
    // Several roots may share a name, so a failed path moves on to the next.
    if (r->name != head) continue;
    if (auto* f = r->findPath(nameOrPath.substr(slash + 1)))
      if (includeInactive || f->activeInHierarchy()) return f;
  }
  return nullptr;
}

}  // namespace horror
