// A light whose intensity follows the story's float "Light" every frame.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/components/Light.h"
#include "platform/components/flowchart/Flowchart.h"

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
