// The camera's intrinsics for turning a tag's outline into a camera-relative pose:
// either a pinhole with a horizontal field of view (square pixels, centred principal
// point, no distortion), or a calibration file written by OpenCV's calibration tool
// (camera_matrix, distortion_coefficients, image_width, image_height). A calibration
// is scaled to the size of the frames the tracker sees.
#pragma once

#include <optional>
#include <string>

#include <opencv2/core.hpp>

namespace horror {

class Log;
class Settings;

class CameraIntrinsics {
 public:
  static constexpr double kDefaultFovDegrees = 60;

  // A pinhole seeing `horizontalFovDegrees` across the frame's width.
  static CameraIntrinsics fromFov(double horizontalFovDegrees = kDefaultFovDegrees);
  // A calibration file (YAML, XML or JSON, as cv::FileStorage reads). On failure: none,
  // and `error` says why in one line.
  static std::optional<CameraIntrinsics> fromFile(const std::string& path, std::string& error);
  // From the settings: "camera_calibration" (a calibration file) wins over "camera_fov"
  // (degrees across the picture's width, default 60); a file or a field of view that
  // cannot be used is logged and the next choice taken.
  static CameraIntrinsics fromSettings(const Settings& settings, Log& log);

  // The camera matrix for frames of `size`.
  cv::Matx33d matrix(cv::Size size) const;
  const cv::Mat& distortion() const { return distortion_; }
  std::string describe() const;

 private:
  double fovDegrees_ = kDefaultFovDegrees;
  bool calibrated_ = false;
  cv::Matx33d calibration_;
  cv::Size calibratedSize_;
  cv::Mat distortion_;  // empty: none
  std::string file_;
};

}  // namespace horror
