// The AR tracker for scripts, tests and the terminal: a tag is put in front of the
// camera or taken away from outside (`tag NAME seen|lost`). A tag in view is
// tracked only while its target is armed, as the camera tracker only searches
// armed targets; arming a target whose tag is already in view finds it.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/services/ArTracker.h"

namespace horror {

class Engine;

class SimulatedArTracker : public ArTracker {
 public:
  void arm(const std::string& target, bool on) override;
  bool armed(const std::string& target) const override;
  bool tracked(const std::string& target) const override;
  std::vector<ArEvent> poll() override;
  void setTorch(bool on) override { torch_ = on; }
  bool torch() const override { return torch_; }

  // The tag is in front of the camera (true) or not (false).
  void setInView(const std::string& target, bool inView);
  bool inView(const std::string& target) const { return inView_.count(target) > 0; }

 private:
  void update(const std::string& target);
  std::map<std::string, int> armed_;  // arm count per target (several objects may arm one)
  std::set<std::string> inView_;
  std::set<std::string> tracked_;
  std::deque<ArEvent> events_;
  bool torch_ = false;
};

// Provides a simulated tracker and the system that applies its events to the scene.
std::shared_ptr<SimulatedArTracker> installSimulatedArTracker(Engine& engine);

}  // namespace horror
