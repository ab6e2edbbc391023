// A node of the scene tree: name, tag, active flag, parent and children,
// transform, and the components that give it behaviour.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Routine.h"
#include "platform/core/Transform.h"

namespace horror {

class Engine;

class GameObject : public std::enable_shared_from_this<GameObject> {
 public:
  GameObject(Engine& engine, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  std::string name;
  std::string tag;
  Transform transform;

  Engine& engine() const { return *engine_; }
  ObjectRef ref() { return ObjectRef(shared_from_this()); }

  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  // Immediate: onEnable / onDisable of this object and its descendants run inside
  // the call, and deactivation ends every routine they run.
  void setActive(bool active);

  // Destruction takes effect at the end of the frame.
  void destroy();
  bool destroyRequested() const { return destroyRequested_; }
  bool destroyed() const { return destroyed_; }  // torn down; handles answer nullptr

  GameObject* parent() const { return parent_; }
  const std::vector<std::shared_ptr<GameObject>>& children() const { return children_; }
  GameObject* child(std::string_view name) const;
  // Slash-separated path below this object ("Panel/OK").
  GameObject* findPath(std::string_view path) const;
  // Path from the scene root ("Canvas/Panel/OK").
  std::string path() const;

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  Component* getComponent(std::string_view typeName) const;
  template <class T>
  T* getComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  T* getComponentInChildren() const {
    if (auto* t = getComponent<T>()) return t;
    for (auto& ch : children_)
      if (auto* t = ch->getComponentInChildren<T>()) return t;
    return nullptr;
  }
  template <class T>
  ComponentRef<T> componentRef() {
    return ComponentRef<T>(ref(), getComponent<T>());
  }

  // Adds a component at run time; its hooks run as for a loaded one.
  template <class T>
  T& addComponent() {
    auto c = std::make_unique<T>();
    T& r = *c;
    attach(std::move(c));
    return r;
  }
  void attach(std::unique_ptr<Component> c);

  // Adds a child while a tree is being built, before it joins a scene (the loader).
  void appendChild(std::shared_ptr<GameObject> child) {
    child->parent_ = this;
    children_.push_back(std::move(child));
  }

  RoutineManager& routines() { return routines_; }
  bool persistent() const { return persistent_; }

 private:
  friend class Engine;
  friend class Scene;
  void refreshHierarchy(bool parentActive);

  Engine* engine_;
  GameObject* parent_ = nullptr;
  std::vector<std::shared_ptr<GameObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  RoutineManager routines_;
  bool active_ = true;
  bool activeInHierarchy_ = false;  // becomes true when the object joins a live scene
  bool destroyRequested_ = false;
  bool destroyed_ = false;
  bool persistent_ = false;
  bool inScene_ = false;
};

}  // namespace horror
