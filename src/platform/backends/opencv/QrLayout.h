// What every QR code of a version has in the same place: finder squares with their
// separators, timing lines, alignment patterns, the always-dark module, the version
// information (versions 7 and up) and where the two copies of the format information
// lie. QrGridReader paints these back over a code read from a frame, and scores a guess
// of a code's grid by how well the frame agrees with them before it spends time on it.
#pragma once

#include <opencv2/core.hpp>
#include <vector>

namespace horror {

class QrLayout {
 public:
  static constexpr int kMaxVersion = 10;

  explicit QrLayout(int version);
  int version() const { return version_; }
  int modules() const { return n_; }

  // Centres of the alignment patterns (none for version 1).
  const std::vector<cv::Point>& alignmentCentres() const { return alignment_; }
  // `bits` (n x n, CV_8U, 0 dark, 255 light) with every fixed module set.
  void paint(cv::Mat& bits) const;
  // The fixed modules and their colour (0 dark, 255 light); format information excluded.
  struct Module {
    cv::Point at;  // x = column, y = row
    uchar value;
  };
  const std::vector<Module>& fixedModules() const { return fixed_; }
  // The two copies of the 15 format bits, as module places, most significant bit first.
  std::vector<cv::Point> formatPlaces(int copy) const;
  // Fewest bits in which `bits` (15, most significant first) differ from a valid
  // format word (already masked as codes carry it): 0 to 15; at most 3 is correctable.
  static int formatDistance(unsigned bits);
  // The 18 bits of version information (versions 7 and up), as the code carries them.
  static unsigned versionBits(int version);

 private:
  int version_, n_;
  std::vector<cv::Point> alignment_;
  std::vector<Module> fixed_;
};

}  // namespace horror
