// Re-draws a QR code that a reader cannot find on its own: a thumb or a leaf over one
// of the three finder squares leaves a code whose modules are mostly readable but
// which no finder-based scanner locates. From any two finder squares that are still
// visible this works out where the code's module grid lies (the two squares' inner
// corners give eight points of the picture-to-frame homography, for each way the two can
// sit in a code of each small version), reads every module against the code's own
// black and white, paints the fixed patterns back (finders, separators, timing,
// alignment) and hands clean pictures to the scanner; a few rounds of matching each
// drawing against the frame pull the grid onto the code's edges. The scanner's error
// correction then decides: a wrong guess of the grid reads as noise and is refused.
#pragma once

#include <array>
#include <functional>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace horror {

class QrGridReader {
 public:
  struct Finder {
    std::array<cv::Point2f, 4> corners;  // the light ring's inner square (5 x 5 modules), clockwise on screen
    cv::Point2f centre;
    double side = 0;  // mean side of the whole 7 x 7 square, pixels
  };

  // Finder squares in a grey frame: a light square ring with a dark core, 5:3.
  std::vector<Finder> finders(const cv::Mat& gray) const;
  // Reads a clean picture (white quiet zone, whole-pixel modules) and answers its texts.
  using Decoder = std::function<std::vector<std::string>(const cv::Mat&)>;
  // Redraws the codes that two of the frame's finders (`found`, from finders()) could
  // belong to and hands each to `decode`, until one reads; at most `limit` guesses of
  // the grid.
  std::vector<std::string> read(const cv::Mat& gray, const std::vector<Finder>& found, const Decoder& decode,
                                int limit = 48) const;

  // Reads the code whose grid is known: `modulesToFrame` (3 x 3, CV_64F) maps module
  // coordinates (0 to `modules` across the code, without its quiet zone) into the
  // frame. What the reading can do when the locating is perfect; the recognition
  // report uses it to tell locating failures from unreadable modules.
  std::vector<std::string> readAt(const cv::Mat& gray, const cv::Mat& modulesToFrame, int modules,
                                  const Decoder& decode) const;

  // Versions tried: 1 to 4 (21 to 33 modules), the sizes short texts such as tag
  // names are printed at; larger ones have several alignment patterns.
  static constexpr int kMaxVersion = 4;

 private:
  // Adds the finders outlined in one dark-is-255 picture, once each.
  void collect(const cv::Mat& dark, std::vector<Finder>& out) const;
};

}  // namespace horror
