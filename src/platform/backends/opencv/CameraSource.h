// Where camera frames come from. A source is named by one of:
//   "webcam" or "webcam:N"  the V4L2 device /dev/videoN (N = 0 by default)
//   "/dev/videoN"           the same, by path
//   a folder                its PNG/JPEG files in name order, at `fps` frames per second
//   any other path          a video file (anything OpenCV's video capture reads)
// Video files and folders are timed by the game clock, one frame per 1/fps seconds
// from the moment the source opened; they play once.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <opencv2/core.hpp>

namespace horror {

class CameraSource {
 public:
  virtual ~CameraSource() = default;
  // The frame to show at `seconds` since the source opened: a new frame, nothing when
  // the last one still stands, or an error text (device gone, end of file reached).
  struct Next {
    cv::Mat frame;          // empty when nothing new
    std::string error;      // set once the source has nothing more to give
    long index = -1;        // the frame's number in a file or folder, -1 for a live camera
  };
  virtual Next next(double seconds) = 0;
  virtual std::string describe() const = 0;
  // The V4L2 device path behind the source, empty when none.
  virtual std::string device() const { return {}; }
};

// Opens a source; on failure `error` gets a one-line reason and the answer is null.
std::unique_ptr<CameraSource> openCameraSource(const std::string& where, double fps, std::string& error);

}  // namespace horror
