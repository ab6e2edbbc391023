// Camera-like QR frames for the QR report and the benchmark, 640 x 480 grey, each with
// its truth: codes of the course's payload kinds and of random texts (ASCII and Korean),
// levels L to H, versions 1 to 10, made by two encoders (OpenCV's and zxing-cpp's),
// 2 to 10 pixels a module, in perspective over a random background, then blur, motion
// blur, noise, uneven and dimmed light and JPEG; covered by blobs of random shape and
// place (one to three, touching finders or not), by one blob over a finder square, or by
// the older single patch over an edge; and frames without a code: plain backgrounds,
// printed text, QR-like textures and fake codes with real finder squares.
#pragma once

#include <cstdint>
#include <opencv2/core.hpp>
#include <string>

#include "platform/backends/opencv/SeededRandom.h"
#include "platform/backends/opencv/SyntheticView.h"

namespace horror {

struct QrSample {
  cv::Mat gray;
  std::string text;  // empty: no code in the frame
  std::string kind;  // what the frame shows (code, background, text, texture, fake code)
  char level = '-';  // L, M, Q, H
  int modules = 0;   // the code's side in modules, without its quiet zone
  double modulePixels = 0, motionBlur = 0;
  double covered = 0;          // share of the code's area under an occluder
  bool finderCovered = false;  // a finder square mostly hidden
  cv::Mat truth;               // modules -> frame (3 x 3, CV_64F); empty without a code
};

class QrTestSet {
 public:
  enum class Occlusion { None, Blobs, FinderBlob, EdgePatch };
  explicit QrTestSet(std::uint32_t seed) : rnd_(seed) {}

  // A code covered `lo` to `hi` of its area in the given style (None ignores the range).
  QrSample code(Occlusion style, double lo = 0, double hi = 0);
  // A frame without a code: 0 background, 1 text, 2 QR-like texture, 3 fake code.
  QrSample empty(int kind);

  // A payload as the set draws them (also for tests).
  std::string payload();

 private:
  void degrade(cv::Mat& bgr, QrSample& s);
  SeededRandom rnd_;
  SyntheticView view_;
};

}  // namespace horror
