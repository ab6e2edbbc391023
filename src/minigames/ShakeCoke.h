// Shaking the phone pours the fluid and completes the game.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/backends/box2d/FluidSpawner2D.h"
#include "platform/components/flowchart/Flowchart.h"

namespace horror {

class ShakeCoke : public Component {
 public:
  float shakeDetectionThreshold = 3.6f;  // acceleration length, g
  float minShakeInterval = 0.5f;         // seconds after app start before shakes count
  float sqrShakeDetectionThreshold = 0;
  ComponentRef<Flowchart> fc;
  bool isGame1 = false;
  bool isGameOver = false;
  ComponentRef<FluidSpawner2D> w2d, w2d2, w2d3;

  void dump(DumpWriter& w) const override;  // what it listens to
  void onStart() override;
  void onUpdate() override;
};

}  // namespace horror
