/*
 * Keeps the activity state of a scene tree and resolves names and paths in it. An object's own
 * flag combines with its parent's effective state, and each change of the result is reported to
 * the engine before it spreads to the children. Destruction and newly attached components are
 * handed to the engine too.
 */
#include "platform/core/GameObject.h"

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"

namespace horror {

GameObject* ObjectRef::get() const {
  auto p = ptr_.lock();
  // The shared pointer may be kept alive a little longer (destroy queue); a torn-down
  // object counts as gone.
  if (!p || p->destroyed()) return nullptr;
  return p.get();
}

GameObject::GameObject(Engine& engine, std::string n)
    : name(std::move(n)), engine_(&engine), routines_(engine.clock(), engine.log()) {}

GameObject::~GameObject() = default;

void GameObject::setActive(bool active) {
  if (active_ == active || destroyed_) return;
  active_ = active;
  // Outside a scene only the flag is recorded, so no hooks run while a tree is being built.
  if (!inScene_) return;
  refreshHierarchy(parent_ ? parent_->activeInHierarchy_ : true);
}

void GameObject::refreshHierarchy(bool parentActive) {
  bool now = parentActive && active_;
  // An unchanged result ends the walk: below an inactive parent, switching this flag reaches
  // neither hooks nor children.
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  if (now)
    engine_->objectActivated(*this);
  else
    engine_->objectDeactivated(*this);
  // A hook may have flipped this object again; children follow its state at this point.
  auto kids = children_;
  // Iterating a copy keeps the loop valid, and the children alive, if a hook alters the child
  // list.
  for (auto& c : kids) c->refreshHierarchy(activeInHierarchy_);
}

void GameObject::destroy() { engine_->requestDestroy(*this); }

GameObject* GameObject::child(std::string_view n) const {
  for (auto& c : children_)
    if (c->name == n && !c->destroyed_) return c.get();
  return nullptr;
}

// "Panel/OK" looks up "Panel" here, then "OK" below it; an empty path answers this object.
GameObject* GameObject::findPath(std::string_view path) const {
  const GameObject* cur = this;
  while (!path.empty() && cur) {
    auto slash = path.find('/');
    auto part = path.substr(0, slash);
    cur = cur->child(part);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return const_cast<GameObject*>(cur);
}

std::string GameObject::path() const {
  return parent_ ? parent_->path() + "/" + name : name;
}

Component* GameObject::getComponent(std::string_view typeName) const {
  for (auto& c : components_)
    if (c->typeName() == typeName) return c.get();
  return nullptr;
}

void GameObject::attach(std::unique_ptr<Component> c) {
  c->object_ = this;
  Component& ref = *c;
  // `typeid` on the reference yields the component's dynamic type, not `Component`.
  if (!c->type_) c->type_ = Registry::global().find(typeid(ref));
  components_.push_back(std::move(c));
  if (inScene_) engine_->componentAttached(ref);
}

}  // namespace horror
