// Finds the finder squares of QR codes in a grey frame, cheaply enough to run on every
// frame the first reader gave nothing for.
//
// One binarisation (a local mean) is scanned along rows and columns for the dark,
// light, dark, light, dark runs of 1 : 1 : 3 : 1 : 1 that cross a finder; a frame
// without such runs ends there. Only around the runs found are the outlines traced,
// there under three cuts between dark and light (a small and a large local mean, and
// Otsu's cut of the whole frame), since blur and uneven light break a ring under one
// cut and keep it under another. A finder shows as the light ring's inner square with
// the dark core inside; where a light blob or the frame's edge cuts the dark outer
// ring (and with it the light ring's square), the core alone is taken when the runs
// from it still show the ring on three of its four sides.
#pragma once

#include <opencv2/core.hpp>
#include <vector>

#include "platform/backends/opencv/QrGridReader.h"

namespace horror {

class QrFinderSearch {
 public:
  using Finder = QrGridReader::Finder;
  std::vector<Finder> find(const cv::Mat& gray) const;

 private:
  struct Crossing {
    cv::Point2f at;  // the middle of the core's run
    double width;    // of the five runs, pixels
  };
  // Adds the finders outlined in one dark-is-255 picture `dark` of the region at
  // `offset`, once each; `scan` is the scanned binarisation of the whole frame and
  // `crossings` the finder crossings its lines showed.
  void collect(const cv::Mat& dark, cv::Point offset, const cv::Mat& scan, const std::vector<Crossing>& crossings,
               std::vector<Finder>& out) const;
};

}  // namespace horror
