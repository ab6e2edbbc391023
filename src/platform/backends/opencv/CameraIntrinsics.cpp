/*
 * Builds the camera matrix behind tag poses from either a calibration or a field of view.
 * fromSettings tries fromFile first and falls back to fromFov, so its caller gets a usable object
 * even when a setting is bad. The calibrated_ flag set on the file path decides which formula
 * matrix() applies for a given frame size.
 */
#include "platform/backends/opencv/CameraIntrinsics.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/services/Log.h"
#include "platform/services/Settings.h"

namespace horror {

CameraIntrinsics CameraIntrinsics::fromFov(double horizontalFovDegrees) {
  CameraIntrinsics c;
  c.fovDegrees_ = horizontalFovDegrees;
  return c;
}

std::optional<CameraIntrinsics> CameraIntrinsics::fromFile(const std::string& path, std::string& error) {
  if (!std::filesystem::is_regular_file(path)) {
    error = "camera: no calibration file " + path;
    return std::nullopt;
  }
  CameraIntrinsics c;
  try {
    cv::FileStorage fs(path, cv::FileStorage::READ);
    if (!fs.isOpened()) {
      error = "camera: cannot read calibration file " + path;
      return std::nullopt;
    }
    cv::Mat k, d;
    fs["camera_matrix"] >> k;
    fs["distortion_coefficients"] >> d;
    // Zeros make a size missing from the file fail the check below; matrix() later divides by both
    // values.
    int w = 0, h = 0;
    fs["image_width"] >> w;
    fs["image_height"] >> h;
    if (k.rows != 3 || k.cols != 3 || w <= 0 || h <= 0) {
      error = "camera: " + path + " has no camera_matrix (3 x 3) with image_width and image_height";
      return std::nullopt;
    }
    // ptr<double> reinterprets the raw elements without converting them, so a matrix stored as
    // floats must become CV_64F first.
    k.convertTo(k, CV_64F);
    c.calibration_ = cv::Matx33d(k.ptr<double>());
    if (c.calibration_(0, 0) <= 0 || c.calibration_(1, 1) <= 0) {
      error = "camera: " + path + ": the focal lengths must be positive";
      return std::nullopt;
    }
    // Distortion is optional and stays empty when absent. Its coefficients apply to normalised
    // coordinates, so matrix() has no need to scale them.
    if (!d.empty()) d.convertTo(c.distortion_, CV_64F);
    c.calibratedSize_ = {w, h};
  } catch (const cv::Exception& e) {
    error = "camera: " + path + " is not a calibration file (" + e.msg + ")";
    return std::nullopt;
  }
  c.calibrated_ = true;
  c.file_ = path;
  return c;
}

CameraIntrinsics CameraIntrinsics::fromSettings(const Settings& settings, Log& log) {
  std::string file = settings.get("camera_calibration");
  if (!file.empty()) {
    std::string error;
    if (auto c = fromFile(file, error)) return *c;
    log.write(error);
  }
  std::string fov = settings.get("camera_fov");
  double degrees = kDefaultFovDegrees;
  if (!fov.empty()) {
    char* end = nullptr;
    double v = std::strtod(fov.c_str(), &end);
    // The whole text must parse: "75" is taken, "75deg" leaves characters at end and gives the
    // default.
    if (end && *end == 0 && v >= 10 && v <= 170) degrees = v;
    else log.write("camera: camera_fov \"" + fov + "\" is not a field of view in degrees (10 to 170); 60 taken");
  }
  return fromFov(degrees);
}

cv::Matx33d CameraIntrinsics::matrix(cv::Size size) const {
  if (calibrated_) {
    // Frames are the calibrated picture scaled (the tracker's frames are 640 px wide).
    double sx = size.width / static_cast<double>(calibratedSize_.width);
    // Calibrated at 1280 x 720, a 640 x 360 frame halves both rows: a focal length of 1000 becomes
    // 500.
    double sy = size.height / static_cast<double>(calibratedSize_.height);
    cv::Matx33d k = calibration_;
    k(0, 0) *= sx, k(0, 1) *= sx, k(0, 2) *= sx;
    k(1, 1) *= sy, k(1, 2) *= sy;
    return k;
  }
  // Half the width over the tangent of half the angle: 640 px at 60 degrees gives 320 / tan(30°),
  // about 554 px.
  double f = size.width / 2.0 / std::tan(fovDegrees_ / 2 * CV_PI / 180);
  return {f, 0, size.width / 2.0, 0, f, size.height / 2.0, 0, 0, 1};
}

std::string CameraIntrinsics::describe() const {
  if (calibrated_) return "calibration " + file_;
  return std::to_string(static_cast<int>(std::lround(fovDegrees_))) + "° across";
}

}  // namespace horror
