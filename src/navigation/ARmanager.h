// Holds the AR tag name the router hands over when it opens the AR scene.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "progress/RouteHooks.h"

namespace horror {

class ARmanager : public Component, public ArTargetReceiver {
 public:
  static ARmanager* instance;  // the ARmanager created last
  ~ARmanager() override;

  std::string targetAR;

  void setArTarget(const std::string& targetName) override { targetAR = targetName; }
  void onCreate() override;
};

}  // namespace horror
