// Renders a flat picture as a camera would see it: a perspective view (tilt, in-plane
// rotation, size, position) over a background, then blur, sensor noise, dimmed light
// and an occluding patch. Used to make test sets, benchmarks and synthetic camera
// videos of the tags.
#pragma once

#include <opencv2/core.hpp>
#include <vector>

#include "platform/backends/opencv/SeededRandom.h"

namespace horror {

struct ViewConditions {
  double scale = 0.5;        // picture's longer side / frame height, 0..1
  double tiltDeg = 0;        // angle between the picture plane and the image plane, degrees
  double tiltAxisDeg = 0;    // direction of the tilt axis in the image, degrees
  double rollDeg = 0;        // in-plane rotation, degrees
  double centreX = 0.5, centreY = 0.5;  // picture centre, fraction of the frame
  double blurSigma = 0;      // Gaussian blur, pixels
  double noiseSigma = 0;     // Gaussian noise, grey levels
  double brightness = 1.0;   // light level, 0..1
  double occlusion = 0;      // fraction of the picture's area covered by a patch, 0..1
};

struct RenderedView {
  cv::Mat frame;                      // CV_8UC3 (BGR)
  std::vector<cv::Point2f> corners;   // picture corners in the frame (tl, tr, br, bl); empty without a picture
};

class SyntheticView {
 public:
  explicit SyntheticView(cv::Size frameSize = {640, 480}) : size_(frameSize) {}

  // A cluttered but featureless-to-the-tracker background: smooth shading, soft blobs
  // and some lines, as a wall or a floor.
  cv::Mat background(SeededRandom& rnd) const;
  // Draws `picture` (BGR, any aspect ratio) onto a copy of `background` under `c`, then
  // degrades it. `rnd` draws the noise and the occluder's place.
  RenderedView render(const cv::Mat& picture, const cv::Mat& background, const ViewConditions& c,
                      SeededRandom& rnd) const;
  // Only the degradations (empty scenes).
  cv::Mat degrade(const cv::Mat& frame, const ViewConditions& c, SeededRandom& rnd) const;
  // Random conditions within the ranges the tracker is made for: tilt up to 50°, side
  // 15–90 % of the frame height, any roll, blur up to sigma 1.5, noise up to 8 levels,
  // light 30–100 %, occlusion up to 25 %. The picture stays inside the frame.
  ViewConditions randomConditions(SeededRandom& rnd) const;
  // The corners of a picture `aspect` times as wide as high for conditions `c` (before
  // any degradation).
  std::vector<cv::Point2f> projectCorners(const ViewConditions& c, double aspect = 1.0) const;

  cv::Size size() const { return size_; }

 private:
  cv::Size size_;
};

}  // namespace horror
