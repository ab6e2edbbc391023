// The ball maze: owns the ball, made from a template below the start point.
// The template is a scene object kept inactive; each ball is an active copy.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/components/flowchart/Flowchart.h"

namespace horror {

class MakeWay : public Component {
 public:
  static MakeWay* instance;  // the last one created

  ObjectRef start;
  ObjectRef ballTemplate;
  ComponentRef<Flowchart> fc;
  ObjectRef ball;

  void SpawnBall();
  void DestroyBall();
  void GameOver();

  void onCreate() override { instance = this; }
  ~MakeWay() override;
};

}  // namespace horror
