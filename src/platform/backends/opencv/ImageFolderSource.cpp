/*
 * Lists a folder's pictures once, then picks by the clock: elapsed seconds give the index, so a
 * slow caller skips pictures and a fast one gets an empty result until the next is due.
 */
#include "platform/backends/opencv/ImageFolderSource.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgcodecs.hpp>

namespace horror {

ImageFolderSource::ImageFolderSource(const std::filesystem::path& folder, double fps, std::string& error)
    : folder_(folder), fps_(fps > 0 ? fps : 30) {
  std::error_code ec;
  for (auto& e : std::filesystem::directory_iterator(folder, ec)) {
    auto ext = e.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".png" || ext == ".jpg" || ext == ".jpeg") files_.push_back(e.path());
  }
  if (ec) error = "camera: cannot read folder " + folder.string();
  else if (files_.empty()) error = "camera: no PNG or JPEG pictures in " + folder.string();
  // Directory order is unspecified; sorted as text, 10.png plays before 2.png.
  std::sort(files_.begin(), files_.end());
}

CameraSource::Next ImageFolderSource::next(double seconds) {
  Next n;
  // The small addend saves a product just under a whole number: 2.9999999999 gives picture 3.
  long want = static_cast<long>(std::floor(seconds * fps_ + 1e-9));
  if (want <= shown_) return n;
  if (want >= static_cast<long>(files_.size())) {
    n.error = "camera: end of " + describe();
    return n;
  }
  // Set before reading, so an unreadable picture is reported once, not retried.
  shown_ = want;
  n.frame = cv::imread(files_[static_cast<size_t>(want)].string(), cv::IMREAD_COLOR);
  n.index = want;
  if (n.frame.empty()) n.error = "camera: cannot read picture " + files_[static_cast<size_t>(want)].string();
  return n;
}

}  // namespace horror
