// A folder of PNG/JPEG pictures played as camera frames in file-name order.
#pragma once

#include <filesystem>
#include <vector>

#include "platform/backends/opencv/CameraSource.h"

namespace horror {

class ImageFolderSource : public CameraSource {
 public:
  ImageFolderSource(const std::filesystem::path& folder, double fps, std::string& error);

  Next next(double seconds) override;
  std::string describe() const override { return "pictures in " + folder_.string(); }

 private:
  std::filesystem::path folder_;
  std::vector<std::filesystem::path> files_;
  double fps_;
  long shown_ = -1;
};

}  // namespace horror
