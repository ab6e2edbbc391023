/*
 * Picks a frame source from a text. Device names are tried first, then a directory, and other
 * texts go to VideoCaptureSource as they are. The constructors report failure through error, and a
 * message there makes the result null.
 */
#include "platform/opencv/CameraSource.h"

#include <filesystem>

#include "platform/opencv/ImageFolderSource.h"
#include "platform/opencv/VideoCaptureSource.h"

namespace horror {

std::unique_ptr<CameraSource> openCameraSource(const std::string& spec, double fps, std::string& error) {
  error.clear();
  std::unique_ptr<CameraSource> source;
  int device = -1;
  if (spec == "webcam") device = 0;
  else if (spec.rfind("webcam:", 0) == 0 || spec.rfind("/dev/video", 0) == 0) {
    auto digits = spec.substr(spec[0] == '/' ? 10 : 7);
    // At most three digits keeps stoi in range: /dev/video2 gives device 2, while webcam:1234 is
    // refused.
    if (digits.empty() || digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos) {
      error = "camera: not a camera device: " + spec;
      return nullptr;
    }
    device = std::stoi(digits);
  }
  if (spec.empty()) error = "camera: no source given";
  else if (device >= 0) source = std::make_unique<VideoCaptureSource>(device, error);
  else if (std::filesystem::is_directory(spec)) source = std::make_unique<ImageFolderSource>(spec, fps, error);
  else source = std::make_unique<VideoCaptureSource>(spec, fps, error);
  if (!error.empty()) return nullptr;
  return source;
}

}  // namespace horror
