// Stops the whole story and starts the block "Quiz" again.
#pragma once

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/flowchart/Flowchart.h"

namespace horror {

class ReturnButton : public Component {
 public:
  ComponentRef<Flowchart> _flowchart;

  void Return();
};

}  // namespace horror
