/*
 * Switches a camera's torch through V4L2 controls. The constructor opens the device once to choose
 * a control, and each later command opens it again for one write, so no descriptor is held between
 * calls.
 */
#include "platform/backends/opencv/Torch.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/services/Log.h"

namespace horror {

namespace {
int openDevice(const std::string& device) {
  if (device.empty()) return -1;
  return ::open(device.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
}

bool hasControl(int fd, unsigned id) {
  v4l2_queryctrl q{};
  q.id = id;
  // A disabled control can still answer the query, so its flag is tested too.
  return ::ioctl(fd, VIDIOC_QUERYCTRL, &q) == 0 && !(q.flags & V4L2_CTRL_FLAG_DISABLED);
}
}  // namespace

Torch::Torch(std::string device, Log* log) : device_(std::move(device)), log_(log) {
  int fd = openDevice(device_);
  if (fd < 0) return;
  // The flash class's LED mode (torch) is the standard control; some webcams only
  // offer a plain "privacy" or LED control, which is not a torch and is left alone.
  if (hasControl(fd, V4L2_CID_FLASH_LED_MODE)) control_ = V4L2_CID_FLASH_LED_MODE;
  else if (hasControl(fd, V4L2_CID_FLASH_TORCH_INTENSITY)) control_ = V4L2_CID_FLASH_TORCH_INTENSITY;
  ::close(fd);
}

bool Torch::set(bool on) {
  // Stored before any attempt, so requested() tells what was asked for even when the command
  // fails.
  on_ = on;
  if (!control_) {
    if (log_ && !reported_) log_->write("camera: no torch control on this camera; torch state recorded only");
    reported_ = true;
    return false;
  }
  int fd = openDevice(device_);
  if (fd < 0) return false;
  v4l2_control c{};
  c.id = control_;
  if (control_ == V4L2_CID_FLASH_LED_MODE) c.value = on ? V4L2_FLASH_LED_MODE_TORCH : V4L2_FLASH_LED_MODE_NONE;
  else {
    v4l2_queryctrl q{};
    q.id = control_;
    ::ioctl(fd, VIDIOC_QUERYCTRL, &q);
    // This control is a range, not a mode: on takes its top value and off its lowest.
    c.value = on ? q.maximum : q.minimum;
  }
  bool ok = ::ioctl(fd, VIDIOC_S_CTRL, &c) == 0;
  // Logged before the close below, which could overwrite errno.
  if (!ok && log_) log_->write("camera: torch command refused by " + device_ + ": " + std::strerror(errno));
  ::close(fd);
  return ok;
}

}  // namespace horror
