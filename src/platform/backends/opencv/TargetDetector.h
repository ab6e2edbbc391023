// Finds image targets in a grey camera frame: ORB features of the frame matched to
// each target's features (nearest two, ratio test), then a RANSAC homography. A
// detection is accepted only with enough inliers, a large enough inlier share and a
// plausible outline (convex, not degenerate, inside reasonable bounds), which is what
// keeps other pictures and empty scenes from being taken for a target.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>

namespace horror {

struct DetectorOptions {
  int frameFeatures = 500;     // ORB features per frame
  int targetFeatures = 700;    // ORB features per target picture (over all its scales)
  float ratio = 0.8f;          // Lowe's ratio test on Hamming distances
  double ransacPixels = 5.0;   // homography reprojection threshold, frame pixels
  int minInliers = 12;         // fewer inliers: not this target
  double minInlierShare = 0.2; // inliers / ratio-test matches
  double minSidePixels = 24;   // a shorter outline side is not believed
};

// A named picture the tracker looks for.
struct TargetModel {
  std::string name;
  double widthMetres = 0.15;          // printed width
  cv::Mat gray;                        // the picture, grey, at its working size
  std::vector<cv::KeyPoint> keypoints;
  cv::Mat descriptors;                 // CV_8U rows, one per keypoint
  std::vector<cv::Point2f> corners;    // picture corners in picture pixels (tl, tr, br, bl)
};

// One frame's features, computed once and matched against every armed target.
struct FrameFeatures {
  cv::Size size;
  std::vector<cv::KeyPoint> keypoints;
  cv::Mat descriptors;
};

struct Detection {
  cv::Mat homography;                  // picture -> frame, 3x3 CV_64F
  std::vector<cv::Point2f> corners;    // outline in the frame
  std::vector<cv::Point2f> targetPoints, framePoints;  // the inlier pairs
  int inliers = 0;
};

class TargetDetector {
 public:
  explicit TargetDetector(DetectorOptions options = {});

  // Builds a target from a picture (any size, colour or grey). The picture is scaled
  // to 480 px on its longer side, the size features are taken at.
  TargetModel makeTarget(std::string name, const cv::Mat& picture, double widthMetres) const;
  FrameFeatures features(const cv::Mat& gray) const;
  std::optional<Detection> detect(const FrameFeatures& frame, const TargetModel& target) const;
  // The outline test, also used by the frame-to-frame tracker.
  bool plausible(const std::vector<cv::Point2f>& corners, cv::Size frame) const;

  const DetectorOptions& options() const { return options_; }

 private:
  DetectorOptions options_;
  cv::Ptr<cv::ORB> frameOrb_, targetOrb_;
  cv::Ptr<cv::BFMatcher> matcher_;
};

}  // namespace horror
