// References that outlive their object: scene references, bindings, routines and
// contacts hold these, never raw pointers. `get()` answers nullptr once the object
// has been destroyed (at the end of the frame in which destroy was requested).
#pragma once

#include <memory>

namespace horror {

class GameObject;
class Component;

class ObjectRef {
 public:
  ObjectRef() = default;
  explicit ObjectRef(const std::shared_ptr<GameObject>& o) : ptr_(o) {}
  GameObject* get() const;
  bool valid() const { return get() != nullptr; }
  explicit operator bool() const { return valid(); }
  GameObject* operator->() const { return get(); }
  bool operator==(const ObjectRef& o) const { return !ptr_.owner_before(o.ptr_) && !o.ptr_.owner_before(ptr_); }

 private:
  std::weak_ptr<GameObject> ptr_;
};

// A reference to a component of type T (or derived) on some object.
template <class T>
class ComponentRef {
 public:
  ComponentRef() = default;
  ComponentRef(ObjectRef owner, T* component) : owner_(std::move(owner)), component_(component) {}
  T* get() const { return owner_.valid() ? component_ : nullptr; }
  bool valid() const { return get() != nullptr; }
  explicit operator bool() const { return valid(); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  const ObjectRef& owner() const { return owner_; }

 private:
  ObjectRef owner_;
  T* component_ = nullptr;
};

}  // namespace horror
