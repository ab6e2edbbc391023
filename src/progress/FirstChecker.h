// Tells the title flowchart whether a run is under way (boolean "isFirstGame") and
// starts the location service early so a fix is ready by the navigation scene.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace horror {

class Flowchart;

class FirstChecker : public Component {
 public:
  ComponentRef<Flowchart> fc;
  float dummyFloat = 0;  // last known latitude, degrees

  void onStart() override;
};

}  // namespace horror
