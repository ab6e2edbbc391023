// Shows the story's "CurrentDes" in the label on the same object.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/components/flowchart/Flowchart.h"
#include "platform/components/ui/Text.h"

namespace horror {

class CurrentDes : public Component {
 public:
  ComponentRef<Flowchart> fc;

  void onCreate() override { t_ = gameObject().componentRef<Text>(); }
  void onUpdate() override;

 private:
  ComponentRef<Text> t_;
};

}  // namespace horror
