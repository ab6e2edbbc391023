// The camera's torch. A V4L2 device that offers a flash or torch control is switched
// through it; otherwise the request is only recorded (`available()` false).
#pragma once

#include <string>

namespace horror {

class Log;

class Torch {
 public:
  // `device`: a /dev/videoN path, or empty for a source without a device.
  explicit Torch(std::string device = {}, Log* log = nullptr);
  bool available() const { return control_ != 0; }
  // Answers whether the camera took the command (false when only recorded).
  bool set(bool on);
  bool requested() const { return on_; }

 private:
  std::string device_;
  Log* log_;
  unsigned control_ = 0;  // the V4L2 control id used, 0 when none
  bool on_ = false;
  bool reported_ = false;
};

}  // namespace horror
