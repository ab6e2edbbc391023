// A webcam (V4L2) or a video file through OpenCV's video capture.
#pragma once

#include <opencv2/videoio.hpp>

#include "platform/backends/opencv/CameraSource.h"

namespace horror {

class VideoCaptureSource : public CameraSource {
 public:
  // A device by index (live: every call takes the newest frame).
  VideoCaptureSource(int deviceIndex, std::string& error);
  // A video file, timed by its own frame rate (or `fps` when it states none).
  VideoCaptureSource(const std::string& file, double fps, std::string& error);
  bool opened() const { return capture_.isOpened(); }

  Next next(double seconds) override;
  std::string describe() const override { return name_; }
  std::string device() const override { return device_; }

 private:
  cv::VideoCapture capture_;
  std::string name_, device_;
  bool live_ = false;
  double fps_ = 30;
  long shown_ = -1;  // index of the last frame handed out (files)
};

}  // namespace horror
