#include "platform/backends/opencv/SyntheticView.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

namespace horror {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kFocal = 600;  // pixels; a phone camera's field of view at 640 px
}  // namespace

cv::Mat SyntheticView::background(SeededRandom& rnd) const {
  cv::Mat bg(size_, CV_8UC3);
  // One draw per declaration (see SeededRandom), in the order the test sets were made in.
  const auto a0 = rnd.triple(60, 200), b0 = rnd.triple(60, 200);
  const cv::Vec3d a(a0[0], a0[1], a0[2]), b(b0[0], b0[1], b0[2]);
  double angle = rnd.range(0, 2 * kPi);
  double dx = std::cos(angle), dy = std::sin(angle);
  for (int y = 0; y < size_.height; ++y) {
    auto* row = bg.ptr<cv::Vec3b>(y);
    for (int x = 0; x < size_.width; ++x) {
      double t = std::clamp(0.5 + ((x - size_.width / 2.0) * dx + (y - size_.height / 2.0) * dy) / size_.width, 0.0, 1.0);
      cv::Vec3d v = a * (1 - t) + b * t;
      row[x] = cv::Vec3b(cv::saturate_cast<uchar>(v[0]), cv::saturate_cast<uchar>(v[1]), cv::saturate_cast<uchar>(v[2]));
    }
  }
  cv::Mat blobs = cv::Mat::zeros(size_, CV_8UC3);
  int n = rnd.between(3, 8);
  for (int i = 0; i < n; ++i) {
    const auto rgb = rnd.triple(30, 230);
    const double turn = rnd.range(0, 180);
    const int height = rnd.between(20, 120), width = rnd.between(20, 160);
    const int y = rnd.between(0, size_.height), x = rnd.between(0, size_.width);
    cv::ellipse(bg, cv::Point(x, y), cv::Size(width, height), turn, 0, 360, cv::Scalar(rgb[0], rgb[1], rgb[2]),
                cv::FILLED, cv::LINE_AA);
  }
  cv::GaussianBlur(bg, bg, cv::Size(0, 0), rnd.range(4, 12));
  int lines = rnd.between(0, 4);
  for (int i = 0; i < lines; ++i) {
    const auto rgb = rnd.triple(20, 235);
    const int thickness = rnd.between(1, 6);
    const cv::Point to{rnd.between(0, size_.width), rnd.between(0, size_.height)};
    const cv::Point from{rnd.between(0, size_.width), rnd.between(0, size_.height)};
    cv::line(bg, from, to, cv::Scalar(rgb[0], rgb[1], rgb[2]), thickness, cv::LINE_AA);
  }
  return bg;
}

std::vector<cv::Point2f> SyntheticView::projectCorners(const ViewConditions& c, double aspect) const {
  // A rectangle with a longer side of 1 in its own plane, turned in-plane, tilted about an axis in the
  // image plane, seen by a pinhole camera; then scaled so that its larger extent is
  // `scale` of the frame height and placed at the centre asked for.
  double roll = c.rollDeg * kPi / 180, tilt = c.tiltDeg * kPi / 180, axis = c.tiltAxisDeg * kPi / 180;
  cv::Vec3d k(std::cos(axis), std::sin(axis), 0);
  std::vector<cv::Point2f> out;
  // The longer side is 1 whatever the aspect: 2 gives half sizes 0.5 and 0.25, 0.5 gives 0.25 and
  // 0.5.
  const double hw = aspect >= 1 ? 0.5 : 0.5 * aspect, hh = aspect >= 1 ? 0.5 / aspect : 0.5;
  const double sq[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
  double distance = 3.0;  // picture sides away from the camera
  std::vector<cv::Point2d> raw;
  for (auto& p : sq) {
    cv::Vec3d v(p[0] * std::cos(roll) - p[1] * std::sin(roll), p[0] * std::sin(roll) + p[1] * std::cos(roll), 0);
    // Rodrigues rotation about k.
    cv::Vec3d r = v * std::cos(tilt) + k.cross(v) * std::sin(tilt) + k * (k.dot(v)) * (1 - std::cos(tilt));
    // A corner lies at most 0.71 from the centre, so at distance 3 the depth stays above 2.2 and
    // the divisions below are safe from zero.
    double z = distance + r[2];
    raw.emplace_back(kFocal * r[0] / z, kFocal * r[1] / z);
  }
  double minx = 1e9, maxx = -1e9, miny = 1e9, maxy = -1e9;
  for (auto& p : raw) minx = std::min(minx, p.x), maxx = std::max(maxx, p.x), miny = std::min(miny, p.y), maxy = std::max(maxy, p.y);
  // Size by the longer side of the untilted picture, so that tilt foreshortens as in a camera.
  double side = kFocal / distance;
  // With side 200, scale 0.5 and a 480 pixel frame, s is 1.2 and an untilted side spans 240
  // pixels. kFocal cancels out here; the strength of the perspective depends on `distance`.
  double s = c.scale * size_.height / side;
  double cx = c.centreX * size_.width, cy = c.centreY * size_.height;
  // The middle of the bounding box, not the projected centre of the picture, lands on the
  // requested point; randomConditions() relies on this when it turns box sizes into positions.
  double mx = (minx + maxx) / 2, my = (miny + maxy) / 2;
  for (auto& p : raw) out.emplace_back(static_cast<float>(cx + (p.x - mx) * s), static_cast<float>(cy + (p.y - my) * s));
  return out;
}

ViewConditions SyntheticView::randomConditions(SeededRandom& rnd) const {
  ViewConditions c;
  c.scale = rnd.range(0.15, 0.9);
  c.tiltDeg = rnd.range(0, 50);
  c.tiltAxisDeg = rnd.range(0, 180);
  c.rollDeg = rnd.range(0, 360);
  // The second draw happens only when the first does not choose zero, so the number of draws
  // varies from call to call.
  c.blurSigma = rnd.unit() < 0.3 ? 0 : rnd.range(0.3, 1.5);
  c.noiseSigma = rnd.range(0, 8);
  c.brightness = rnd.range(0.3, 1.0);
  c.occlusion = rnd.unit() < 0.4 ? 0 : rnd.range(0.02, 0.25);
  // Place the picture wholly inside the frame.
  c.centreX = c.centreY = 0.5;
  // Measured for a square. A picture of another aspect lies within that square, so its box is no
  // larger and shares the same centre.
  auto q = projectCorners(c);
  double minx = 1e9, maxx = -1e9, miny = 1e9, maxy = -1e9;
  for (auto& p : q) minx = std::min<double>(minx, p.x), maxx = std::max<double>(maxx, p.x), miny = std::min<double>(miny, p.y), maxy = std::max<double>(maxy, p.y);
  double w = maxx - minx, h = maxy - miny;
  double freeX = std::max(0.0, size_.width - w - 4), freeY = std::max(0.0, size_.height - h - 4);
  // Two pixels are kept at each side: a box 300 wide in a 640 frame leaves 336 free, so its left
  // edge falls between 2 and 338.
  c.centreX = (2 + w / 2 + rnd.range(0, freeX)) / size_.width;
  c.centreY = (2 + h / 2 + rnd.range(0, freeY)) / size_.height;
  return c;
}

// Light, blur and noise are applied in that order, so the noise is neither dimmed nor smoothed.
// Working in float postpones rounding and clipping to the final conversion. The input needs three
// channels to match the noise.
cv::Mat SyntheticView::degrade(const cv::Mat& in, const ViewConditions& c, SeededRandom& rnd) const {
  cv::Mat f;
  in.convertTo(f, CV_32FC3, c.brightness);
  if (c.blurSigma > 0.05) cv::GaussianBlur(f, f, cv::Size(0, 0), c.blurSigma);
  if (c.noiseSigma > 0) {
    cv::Mat noise(f.size(), CV_32FC3);
    for (int y = 0; y < noise.rows; ++y) {
      auto* row = noise.ptr<cv::Vec3f>(y);
      for (int x = 0; x < noise.cols; ++x) {
        float n = static_cast<float>(rnd.normal() * c.noiseSigma);  // luminance noise, as most sensors after processing
        row[x] = cv::Vec3f(n, n, n);
      }
    }
    f += noise;
  }
  cv::Mat out;
  f.convertTo(out, CV_8UC3);
  return out;
}

RenderedView SyntheticView::render(const cv::Mat& picture, const cv::Mat& bg, const ViewConditions& c,
                                   SeededRandom& rnd) const {
  RenderedView view;
  view.corners = projectCorners(c, static_cast<double>(picture.cols) / picture.rows);
  // Shrink first with area averaging, so that a far picture is not aliased the way
  // no camera lens would alias it.
  double longest = 0;
  for (int i = 0; i < 4; ++i) longest = std::max<double>(longest, cv::norm(view.corners[i] - view.corners[(i + 1) % 4]));
  cv::Mat src = picture;
  double shrink = std::max(8.0, std::ceil(longest * 1.5)) / std::max(picture.cols, picture.rows);
  if (shrink < 1)
    cv::resize(picture, src, cv::Size(std::max(1, int(std::lround(picture.cols * shrink))), std::max(1, int(std::lround(picture.rows * shrink)))),
               0, 0, cv::INTER_AREA);
  std::vector<cv::Point2f> srcCorners = {{0, 0}, {float(src.cols), 0}, {float(src.cols), float(src.rows)}, {0, float(src.rows)}};
  cv::Mat H = cv::getPerspectiveTransform(srcCorners, view.corners);
  cv::Mat frame = bg.clone();
  cv::Mat warped, mask;
  cv::warpPerspective(src, warped, H, size_, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
  cv::warpPerspective(cv::Mat(src.size(), CV_8UC1, cv::Scalar(255)), mask, H, size_, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
  // Soft edge blend.
  for (int y = 0; y < frame.rows; ++y) {
    auto* fr = frame.ptr<cv::Vec3b>(y);
    const auto* wr = warped.ptr<cv::Vec3b>(y);
    const auto* mr = mask.ptr<uchar>(y);
    for (int x = 0; x < frame.cols; ++x) {
      if (!mr[x]) continue;
      float a = mr[x] / 255.0f;
      for (int k = 0; k < 3; ++k) fr[x][k] = cv::saturate_cast<uchar>(wr[x][k] * a + fr[x][k] * (1 - a));
    }
  }
  if (c.occlusion > 0) {
    // A hand or a leaf: a patch of the given share of the picture's area, over one edge.
    double area = std::abs(cv::contourArea(view.corners));
    double target = area * c.occlusion;
    double aspect = rnd.range(0.5, 2.0);
    double w = std::sqrt(target * aspect), h = target / w;
    int edge = rnd.between(0, 3);
    cv::Point2f a = view.corners[edge], b = view.corners[(edge + 1) % 4];
    cv::Point2f centre = (view.corners[0] + view.corners[1] + view.corners[2] + view.corners[3]) * 0.25f;
    cv::Point2f onEdge = a + (b - a) * static_cast<float>(rnd.range(0.2, 0.8));
    cv::Point2f at = onEdge + (centre - onEdge) * static_cast<float>(std::min(0.5, h / (2 * cv::norm(centre - onEdge) + 1e-6)));
    cv::RotatedRect rr(at, cv::Size2f(float(w), float(h)), float(std::atan2(b.y - a.y, b.x - a.x) * 180 / kPi));
    cv::Point2f v[4];
    rr.points(v);
    std::vector<cv::Point> pts(v, v + 4);
    const auto rgb = rnd.triple(40, 200);
    cv::fillPoly(frame, std::vector<std::vector<cv::Point>>{pts}, cv::Scalar(rgb[0], rgb[1], rgb[2]), cv::LINE_AA);
  }
  view.frame = degrade(frame, c, rnd);
  return view;
}

}  // namespace horror
