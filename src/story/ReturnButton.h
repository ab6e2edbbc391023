// Stops the whole story and starts the block "Quiz" again.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/components/flowchart/Flowchart.h"

namespace horror {

class ReturnButton : public Component {
 public:
  ComponentRef<Flowchart> _flowchart;

  void Return();
};

}  // namespace horror
