// A scene-wide access point to a flowchart; BlockChange starts `targetBlock`.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/components/flowchart/Flowchart.h"

namespace horror {

class FlowchartManager : public Component {
 public:
  static FlowchartManager* instance;  // the last one created
  ComponentRef<Flowchart> fc;         // the flowchart on the same object, taken at start
  std::string targetBlock;

  void BlockChange();
  void onCreate() override { instance = this; }
  void onStart() override { fc = gameObject().componentRef<Flowchart>(); }
  ~FlowchartManager() override;
};

}  // namespace horror
