// The sprite destruction kit: a picture prepared with its fragments (scene
// objects, inactive, each with its own Rigidbody2D and shape). Breaking moves the
// fragments below `fragmentParent` (or the scene root) where they were in the
// world, shows them, and removes the intact object.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace horror {

class Explodable2D : public Component {
 public:
  std::vector<ObjectRef> fragments;
  ObjectRef fragmentParent;

  void setFragmentParent(ObjectRef parent) { fragmentParent = std::move(parent); }
  // Answers false when it was already broken.
  bool explode();
  void Explode() { explode(); }
  bool broken() const { return broken_; }

 private:
  bool broken_ = false;
};

}  // namespace horror
