/*
 * Turns a source name into an opened source: device names are matched first, then folders, and
 * anything else is taken as a video file.
 */
#include "platform/backends/opencv/CameraSource.h"

#include <filesystem>

#include "platform/backends/opencv/ImageFolderSource.h"
#include "platform/backends/opencv/VideoCaptureSource.h"

namespace horror {

std::unique_ptr<CameraSource> openCameraSource(const std::string& where, double fps, std::string& error) {
  error.clear();
  std::unique_ptr<CameraSource> source;
  int device = -1;
  if (where == "webcam") device = 0;
  else if (where.rfind("webcam:", 0) == 0 || where.rfind("/dev/video", 0) == 0) {
    // "webcam:" is 7 characters and "/dev/video" 10, so webcam:2 and /dev/video2 both leave 2.
    auto digits = where.substr(where[0] == '/' ? 10 : 7);
    // At most three digits, so stoi cannot overflow.
    if (digits.empty() || digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos) {
      error = "camera: not a camera device: " + where;
      return nullptr;
    }
    device = std::stoi(digits);
  }
  if (where.empty()) error = "camera: no source given";
  else if (device >= 0) source = std::make_unique<VideoCaptureSource>(device, error);
  else if (std::filesystem::is_directory(where)) source = std::make_unique<ImageFolderSource>(where, fps, error);
  else source = std::make_unique<VideoCaptureSource>(where, fps, error);
  // The constructors report failure through error; a source that failed is destroyed here.
  if (!error.empty()) return nullptr;
  return source;
}

}  // namespace horror
