// Arms the current mission's tag in the AR scene: of the tracker's target objects
// (inactive as authored) it activates those whose tag name is the router's _targetAR,
// so that no other tag can be recognised. Acts once, when the scene starts.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace horror {

class ARtags : public Component {
 public:
  std::vector<ObjectRef> objs;     // one target object per known tag
  std::vector<std::string> codes;  // the tag name of each object, same order

  void onStart() override;
};

}  // namespace horror
