// A light whose intensity follows the story's float "Light" every frame.
#pragma once

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Light.h"
#include "platform/flowchart/Flowchart.h"

namespace horror {

class LightBulb : public Component {
 public:
  ComponentRef<Flowchart> fc;

  void onCreate() override { light_ = gameObject().componentRef<Light>(); }
  void onUpdate() override;

 private:
  ComponentRef<Light> light_;
};

}  // namespace horror
