// On the content of a tag: as soon as the tag is seen, runs a block and sets a
// boolean flowchart variable to true.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace horror {

class Flowchart;

class ARtageted_flowchart : public Component {
 public:
  ComponentRef<Flowchart> fc;
  std::string targetBlock;
  std::string targetBool;  // name of a boolean variable of fc

  void onEnable() override;
};

}  // namespace horror
