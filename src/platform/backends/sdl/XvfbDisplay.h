// A private X server for window tests and benchmarks: Xvfb on a display number it
// picks itself, stopped with this object.
#pragma once

#include <string>
#include <sys/types.h>

namespace horror {

class XvfbDisplay {
 public:
  // Starts Xvfb with one screen of SCREEN ("WIDTHxHEIGHTxDEPTH") and points DISPLAY at
  // it; started() is false when it cannot run.
  explicit XvfbDisplay(const std::string& screen = "1280x1440x24");
  ~XvfbDisplay();
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;
  bool started() const { return pid_ > 0; }
  const std::string& display() const { return display_; }
  const std::string& error() const { return error_; }

 private:
  pid_t pid_ = -1;
  std::string display_, error_;
};

}  // namespace horror
