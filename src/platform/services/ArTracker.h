// The AR tracker service: named image targets on the camera picture. Only armed
// targets are searched. While a target is tracked, the objects attached to it in
// the scene (the children of an object carrying an image-target component for that
// name) are active; when it is lost they become inactive. The camera torch can be
// switched. Backends: a simulated one (scripts: `tag NAME seen|lost`) and the
// camera tracker (opencv/).
#pragma once

#include <string>
#include <vector>

namespace horror {

struct ArEvent {
  std::string target;
  bool found = false;  // true: found, false: lost
};

class ArTracker {
 public:
  virtual ~ArTracker() = default;
  virtual void arm(const std::string& target, bool on) = 0;
  virtual bool armed(const std::string& target) const = 0;
  virtual bool tracked(const std::string& target) const = 0;
  // Found and lost events since the last call, in order; called once per frame by
  // the engine-side glue that applies the activation contract.
  virtual std::vector<ArEvent> poll() = 0;
  virtual void setTorch(bool on) = 0;
  virtual bool torch() const = 0;
};

}  // namespace horror
