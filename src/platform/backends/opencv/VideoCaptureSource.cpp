/*
 * Delivers frames from a live V4L2 device or from a video file paced by the caller's clock. The
 * constructors report failure through `error` and leave the capture unopened, so opened() tells
 * whether next() is of use. next() answers with a frame, an error, or neither when a file has no
 * new frame due yet.
 */
#include "platform/backends/opencv/VideoCaptureSource.h"

#include <cmath>
#include <filesystem>

namespace horror {


VideoCaptureSource::VideoCaptureSource(int deviceIndex, std::string& error) : live_(true) {
  device_ = "/dev/video" + std::to_string(deviceIndex);
  name_ = "webcam " + device_;
  if (!std::filesystem::exists(device_)) {
    error = "camera: no device " + device_;
    return;
  }
  if (!capture_.open(deviceIndex, cv::CAP_V4L2)) {
    error = "camera: cannot open " + device_;
    return;
  }
  capture_.set(cv::CAP_PROP_FRAME_WIDTH, 640);
  capture_.set(cv::CAP_PROP_FRAME_HEIGHT, 480);
}

VideoCaptureSource::VideoCaptureSource(const std::string& file, double fps, std::string& error) : fps_(fps) {
  name_ = "video " + file;
  if (!std::filesystem::is_regular_file(file)) {
    error = "camera: no video file " + file;
    return;
  }
  // FFmpeg only: with CAP_ANY a "file name" could be taken for a GStreamer pipeline.
  if (!capture_.open(file, cv::CAP_FFMPEG) || !capture_.isOpened()) {
    error = "camera: cannot read video file " + file;
    return;
  }
  double own = capture_.get(cv::CAP_PROP_FPS);
  if (own > 0 && own < 1000) fps_ = own;
}

CameraSource::Next VideoCaptureSource::next(double seconds) {
  Next n;
  cv::Mat frame;
  if (live_) {
    if (!capture_.read(frame) || frame.empty()) n.error = "camera: " + device_ + " stopped giving frames";
    else n.frame = frame;
    return n;
  }
  // The small addend keeps a product that rounding left just under a whole number on its proper
  // frame. At 30 fps, 0.5 s gives frame 15; with shown_ at 12, frames 13 to 15 are read and only
  // 15 is returned.
  long want = static_cast<long>(std::floor(seconds * fps_ + 1e-9));
  if (want <= shown_) return n;
  // Skip frames the game was too slow to show; the picture keeps to the clock.
  while (shown_ < want) {
    if (!capture_.read(frame) || frame.empty()) {
      n.error = "camera: end of " + name_;
      return n;
    }
    ++shown_;
  }
  n.frame = frame;
  n.index = shown_;
  return n;
}

}  // namespace horror
