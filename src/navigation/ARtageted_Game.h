// On the content of a tag in a mission scene: runs a story-flowchart block when the
// tag is recognised, either at once (then fills the gauge) or once the gauge is full.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Routine.h"

namespace horror {

class Flowchart;
class Image;

class ARtageted_Game : public Component {
 public:
  ComponentRef<Image> fill;    // the progress gauge
  ComponentRef<Flowchart> fc;  // refreshed every frame from the object "Flowchart"
  std::string targetBlock;
  float enableMaxTime = 2;        // gauge value at which it is complete
  float enableSpeed = 0.1f;       // gauge increase per 0.1 s step; above 0
  bool isFlowchartFirst = false;  // true: the block runs at once, then the gauge fills
  bool isBlock = true;            // false: only the gauge fills

  static constexpr double kWait = 0.1;  // seconds per step

  float progress() const { return enableTime; }
  void onEnable() override;
  void onUpdate() override;

 private:
  Routine Gauge();
  void runBlock();
  float enableTime = 0;
};

}  // namespace horror
