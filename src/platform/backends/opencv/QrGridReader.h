// Re-draws a QR code that a reader cannot find on its own: a thumb or a leaf over one
// of the three finder squares leaves a code whose modules are mostly readable but
// which no finder-based scanner locates. From any two finder squares that are still
// visible this works out where the code's module grid lies (the two squares' inner
// corners give eight points of the picture-to-frame homography, for each way the two can
// sit in a code of each small version), reads every module against the code's own
// black and white, paints the fixed patterns back (finders, separators, timing,
// alignment, version information) and hands clean pictures to the scanner; matching
// the drawing against the frame pulls the grid onto the code's edges. The scanner's
// error correction then decides: a wrong guess of the grid reads as noise and is refused.
//
// The matching (ECC alignment) is the costly step, so it runs under a deadline: the
// guesses are ranked first by how well the frame agrees with the modules every code
// has in place (timing lines, alignment patterns, format and version information), the
// best are sharpened first (the code's corners moved while the module centres read
// crisper: cheap, and it straightens the far side two finders leave to extrapolation),
// then matched at two pixels a module before four, and no match starts that the time
// left cannot pay for.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "platform/backends/opencv/ThreadCpuClock.h"

namespace horror {

class QrGridReader {
 public:
  struct Finder {
    std::array<cv::Point2f, 4> corners;  // the light ring's inner square (5 x 5 modules), clockwise on screen
    cv::Point2f centre;
    double side = 0;  // mean side of the whole 7 x 7 square, pixels
  };

  // Finder squares in a grey frame: a light square ring with a dark core, 5:3
  // (QrFinderSearch).
  std::vector<Finder> finders(const cv::Mat& gray) const;
  // Reads a clean picture (white quiet zone, whole-pixel modules) and answers its texts.
  using Decoder = std::function<std::vector<std::string>(const cv::Mat&)>;
  using Clock = ThreadCpuClock;  // the budget is the decoding thread's processor time
  // Redraws the codes that two of the frame's finders (`found`, from finders()) could
  // belong to and hands each to `decode`, until one reads or the time to `deadline`
  // no longer pays for another step (then `*stopped`, when given, is set).
  std::vector<std::string> read(const cv::Mat& gray, const std::vector<Finder>& found, const Decoder& decode,
                                Clock::time_point deadline = Clock::time_point::max(), bool* stopped = nullptr) const;

  // Reads the code whose grid is known: `modulesToFrame` (3 x 3, CV_64F) maps module
  // coordinates (0 to `modules` across the code, without its quiet zone) into the
  // frame. What the reading can do when the locating is perfect; the recognition
  // report uses it to tell locating failures from unreadable modules.
  std::vector<std::string> readAt(const cv::Mat& gray, const cv::Mat& modulesToFrame, int modules,
                                  const Decoder& decode) const;

  // Versions tried: 1 to 10 (21 to 57 modules); a longer text is not printed on a tag.
  static constexpr int kMaxVersion = 10;

 private:
  // Milliseconds an alignment costs per template pixel and iteration, as last measured
  // (so that a match is only started when the time left pays for it).
  mutable double alignCost_ = 2e-5;
};

}  // namespace horror
