#include "platform/backends/opencv/TargetDetector.h"

#include <algorithm>
#include <cmath>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

namespace horror {

namespace {
cv::Mat toGray(const cv::Mat& in) {
  if (in.channels() == 1) return in;
  cv::Mat g;
  cv::cvtColor(in, g, in.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
  return g;
}
}  // namespace

TargetDetector::TargetDetector(DetectorOptions options) : options_(options) {
  // Frame: 8 levels cover a tag from full frame down to a sixth of it. The smaller
  // patch keeps features near the edge of a small, far tag.
  frameOrb_ = cv::ORB::create(options_.frameFeatures, 1.2f, 8, 21, 0, 2, cv::ORB::HARRIS_SCORE, 21, 12);
  // Target: more levels, so that the picture's features exist at the small sizes a
  // far tag has in the frame.
  targetOrb_ = cv::ORB::create(options_.targetFeatures, 1.2f, 12, 21, 0, 2, cv::ORB::HARRIS_SCORE, 21, 12);
  matcher_ = cv::BFMatcher::create(cv::NORM_HAMMING, false);
}

TargetModel TargetDetector::makeTarget(std::string name, const cv::Mat& picture, double widthMetres) const {
  TargetModel t;
  t.name = std::move(name);
  t.widthMetres = widthMetres;
  cv::Mat g = toGray(picture);
  double s = 480.0 / std::max(g.cols, g.rows);
  cv::resize(g, t.gray, cv::Size(), s, s, s < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
  targetOrb_->detectAndCompute(t.gray, cv::noArray(), t.keypoints, t.descriptors);
  float w = static_cast<float>(t.gray.cols), h = static_cast<float>(t.gray.rows);
  t.corners = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  return t;
}

FrameFeatures TargetDetector::features(const cv::Mat& gray) const {
  FrameFeatures f;
  f.size = gray.size();
  frameOrb_->detectAndCompute(toGray(gray), cv::noArray(), f.keypoints, f.descriptors);
  return f;
}

bool TargetDetector::plausible(const std::vector<cv::Point2f>& q, cv::Size frame) const {
  if (q.size() != 4) return false;
  // Convex, with every turn the same way: a real plane seen from the front.
  double sign = 0;
  for (int i = 0; i < 4; ++i) {
    cv::Point2f a = q[i], b = q[(i + 1) % 4], c = q[(i + 2) % 4];
    double cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
    if (std::abs(cross) < 1e-6) return false;
    if (sign == 0) sign = cross;
    else if ((cross > 0) != (sign > 0)) return false;
  }
  double minSide = 1e18, maxSide = 0;
  for (int i = 0; i < 4; ++i) {
    double d = cv::norm(q[i] - q[(i + 1) % 4]);
    minSide = std::min(minSide, d), maxSide = std::max(maxSide, d);
  }
  if (minSide < options_.minSidePixels || maxSide > 4.0 * minSide) return false;
  // Opposite sides of a square seen up to ~60° off axis stay within a factor of 3.
  for (int i = 0; i < 2; ++i) {
    double a = cv::norm(q[i] - q[i + 1]), b = cv::norm(q[i + 2] - q[(i + 3) % 4]);
    if (std::max(a, b) > 3.0 * std::min(a, b)) return false;
  }
  // Mostly inside the frame (a tag can be partly outside it while tracked).
  double span = std::max(frame.width, frame.height);
  for (auto& p : q)
    if (p.x < -span || p.y < -span || p.x > frame.width + span || p.y > frame.height + span) return false;
  return true;
}

std::optional<Detection> TargetDetector::detect(const FrameFeatures& frame, const TargetModel& target) const {
  if (frame.descriptors.empty() || target.descriptors.empty() || frame.keypoints.size() < 4) return std::nullopt;
  std::vector<std::vector<cv::DMatch>> knn;
  matcher_->knnMatch(frame.descriptors, target.descriptors, knn, 2);
  std::vector<cv::Point2f> tp, fp;
  for (auto& m : knn) {
    if (m.size() < 2 || m[0].distance >= options_.ratio * m[1].distance) continue;
    fp.push_back(frame.keypoints[m[0].queryIdx].pt);
    tp.push_back(target.keypoints[m[0].trainIdx].pt);
  }
  if (static_cast<int>(tp.size()) < options_.minInliers) return std::nullopt;
  std::vector<unsigned char> mask;
  cv::Mat H = cv::findHomography(tp, fp, cv::RANSAC, options_.ransacPixels, mask, 2000, 0.995);
  if (H.empty()) return std::nullopt;
  Detection d;
  for (size_t i = 0; i < mask.size(); ++i) {
    if (!mask[i]) continue;
    d.targetPoints.push_back(tp[i]);
    d.framePoints.push_back(fp[i]);
  }
  d.inliers = static_cast<int>(d.targetPoints.size());
  if (d.inliers < options_.minInliers || d.inliers < options_.minInlierShare * static_cast<double>(tp.size()))
    return std::nullopt;
  cv::perspectiveTransform(target.corners, d.corners, H);
  if (!plausible(d.corners, frame.size)) return std::nullopt;
  d.homography = H;
  return d;
}

}  // namespace horror
