// A tap target of the escape room: each tap starts `targetBlock` until the story
// closes the target with ClickCheck.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/components/flowchart/Flowchart.h"

namespace horror {

class ClickToOpen : public Component {
 public:
  std::string targetBlock;
  ComponentRef<Flowchart> fc;
  bool isClicked = false;

  void ClickCheck() { isClicked = true; }
  void onTap() override;
};

}  // namespace horror
