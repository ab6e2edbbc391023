#include "platform/backends/opencv/QrGridReader.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <initializer_list>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include "platform/backends/opencv/QrScanner.h"

namespace horror {

namespace {

using Complex = std::complex<double>;

double shoelace(const std::vector<cv::Point>& q) {
  double s = 0;
  for (size_t i = 0; i < q.size(); ++i) {
    const auto& a = q[i];
    const auto& b = q[(i + 1) % q.size()];
    s += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  return s;
}

// Where a finder sits in a code of `n` modules: the module of its top-left corner.
enum class Role { TopLeft, TopRight, BottomLeft };
cv::Point2d origin(Role r, int n) {
  switch (r) {
    case Role::TopLeft:
      return {0, 0};
    case Role::TopRight:
      return {n - 7.0, 0};
    case Role::BottomLeft:
      return {0, n - 7.0};
  }
  return {};
}

// Is module (x, y) of a 7 x 7 finder dark?
bool finderDark(int x, int y) {
  int ring = std::min(std::min(x, y), std::min(6 - x, 6 - y));
  return ring != 1;
}

// The patterns every code of `n` modules has, painted over `bits` (255 = light).
void paintFixedPatterns(cv::Mat& bits, int n) {
  for (Role r : {Role::TopLeft, Role::TopRight, Role::BottomLeft}) {
    cv::Point2d o = origin(r, n);
    // The finder and its one-module light separator.
    for (int y = -1; y <= 7; ++y)
      for (int x = -1; x <= 7; ++x) {
        int X = static_cast<int>(o.x) + x, Y = static_cast<int>(o.y) + y;
        if (X < 0 || Y < 0 || X >= n || Y >= n) continue;
        bool dark = x >= 0 && y >= 0 && x < 7 && y < 7 && finderDark(x, y);
        bits.at<uchar>(Y, X) = dark ? 0 : 255;
      }
  }
  for (int i = 8; i < n - 8; ++i) {
    uchar v = i % 2 == 0 ? 0 : 255;
    bits.at<uchar>(6, i) = v;
    bits.at<uchar>(i, 6) = v;
  }
  if (n >= 25) {  // versions 2-6: one alignment pattern, centred 7 modules from the far corner
    int c = n - 7;
    for (int y = -2; y <= 2; ++y)
      for (int x = -2; x <= 2; ++x) bits.at<uchar>(c + y, c + x) = std::max(std::abs(x), std::abs(y)) == 1 ? 255 : 0;
  }
  bits.at<uchar>(n - 8, 8) = 0;  // the module that is dark in every code
}

constexpr int kPixelsPerModule = 4;
constexpr int kAlignRounds = 3;

// The frame's grey at a point, by bilinear interpolation; -1 outside the frame.
double greyAt(const cv::Mat& img, cv::Point2d p) {
  // Written so that a NaN (a degenerate grid guess) also counts as outside.
  if (!(p.x >= 0 && p.y >= 0 && p.x < img.cols - 1 && p.y < img.rows - 1)) return -1;
  int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
  double fx = p.x - x, fy = p.y - y;
  auto at = [&](int yy, int xx) { return static_cast<double>(img.at<uchar>(yy, xx)); };
  return (at(y, x) * (1 - fx) + at(y, x + 1) * fx) * (1 - fy) + (at(y + 1, x) * (1 - fx) + at(y + 1, x + 1) * fx) * fy;
}

// The code's modules under homography `H` (modules -> frame), judged against the
// black and white of the finders at `origins`; empty without a code's contrast.
cv::Mat readModules(const cv::Mat& img, const cv::Mat& H, int n, std::initializer_list<cv::Point2d> origins) {
  std::vector<cv::Point2d> centres, at;
  centres.reserve(static_cast<size_t>(n * n));
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) centres.emplace_back(x + 0.5, y + 0.5);
  cv::perspectiveTransform(centres, at, H);
  auto value = [&](int x, int y) { return greyAt(img, at[static_cast<size_t>(y * n + x)]); };
  double black = 0, white = 0;
  int nb = 0, nw = 0;
  for (cv::Point2d o : origins)
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 7; ++x) {
        double v = value(static_cast<int>(o.x) + x, static_cast<int>(o.y) + y);
        if (v < 0) continue;
        if (finderDark(x, y))
          black += v, ++nb;
        else
          white += v, ++nw;
      }
  if (nb == 0 || nw == 0) return {};
  black /= nb, white /= nw;
  if (white - black < 20) return {};
  double cut = (black + white) / 2;
  cv::Mat bits(n, n, CV_8U);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      double v = value(x, y);
      bits.at<uchar>(y, x) = v >= 0 && v < cut ? 0 : 255;  // a module outside the frame reads as light
    }
  paintFixedPatterns(bits, n);
  return bits;
}

// `bits` with its quiet zone, kPixelsPerModule pixels to a module.
cv::Mat drawCode(const cv::Mat& bits) {
  cv::Mat framed, big;
  cv::copyMakeBorder(bits, framed, kQrQuietModules, kQrQuietModules, kQrQuietModules, kQrQuietModules,
                     cv::BORDER_CONSTANT, cv::Scalar(255));
  cv::resize(framed, big, cv::Size(), kPixelsPerModule, kPixelsPerModule, cv::INTER_NEAREST);
  return big;
}

// Modules -> frame for finder `fa` in role `ra` and `fb` in role `rb` of a code of `n`
// modules: a similarity from the two centres puts every module corner roughly in
// place, each finder's detected corners are paired with the nearest, and the eight
// pairs give the homography. Empty when they do not.
cv::Mat gridFromFinders(const QrGridReader::Finder& fa, Role ra, const QrGridReader::Finder& fb, Role rb, int n) {
  cv::Point2d oa = origin(ra, n), ob = origin(rb, n);
  Complex wa(oa.x + 3.5, oa.y + 3.5), wb(ob.x + 3.5, ob.y + 3.5);
  Complex za(fa.centre.x, fa.centre.y), zb(fb.centre.x, fb.centre.y);
  Complex scale = (zb - za) / (wb - wa), shift = za - scale * wa;
  std::vector<cv::Point2f> modulePts, framePts;
  for (auto [f, o] : {std::pair{&fa, oa}, std::pair{&fb, ob}}) {
    // The light ring's inner square: modules 1 to 6 of the finder.
    const cv::Point2d mc[4] = {{o.x + 1, o.y + 1}, {o.x + 6, o.y + 1}, {o.x + 6, o.y + 6}, {o.x + 1, o.y + 6}};
    int best = 0;
    double bestErr = 1e300;
    for (int s = 0; s < 4; ++s) {
      double err = 0;
      for (int k = 0; k < 4; ++k) {
        Complex p = scale * Complex(mc[k].x, mc[k].y) + shift;
        const cv::Point2f& c = f->corners[static_cast<size_t>((k + s) % 4)];
        err += std::norm(p - Complex(c.x, c.y));
      }
      if (err < bestErr) bestErr = err, best = s;
    }
    for (int k = 0; k < 4; ++k) {
      modulePts.emplace_back(static_cast<float>(mc[k].x), static_cast<float>(mc[k].y));
      framePts.push_back(f->corners[static_cast<size_t>((k + best) % 4)]);
    }
  }
  return cv::findHomography(modulePts, framePts, 0);
}

// The grid from two finders is extrapolated across the code; this pulls it onto the
// frame's edges by matching `drawing` (the code as first read, see drawCode) against
// the frame with ECC. Answers the refined modules -> frame homography, or empty when
// the match does not converge (the guess of the grid was wrong).
cv::Mat alignToFrame(const cv::Mat& smooth, const cv::Mat& H, const cv::Mat& drawing) {
  cv::Mat fromDrawing = (cv::Mat_<double>(3, 3) << 1.0 / kPixelsPerModule, 0, -kQrQuietModules, 0,
                         1.0 / kPixelsPerModule, -kQrQuietModules, 0, 0, 1);
  cv::Mat W = H * fromDrawing;
  // Only the code's neighbourhood takes part: the match costs its area, not the frame's.
  std::vector<cv::Point2d> outline = {
      {0, 0}, {double(drawing.cols), 0}, {double(drawing.cols), double(drawing.rows)}, {0, double(drawing.rows)}};
  std::vector<cv::Point2d> seen;
  cv::perspectiveTransform(outline, seen, W);
  const double limit = 4.0 * std::max(smooth.cols, smooth.rows);
  for (auto& p : seen)
    if (!(std::abs(p.x) < limit && std::abs(p.y) < limit)) return {};  // NaN too
  std::vector<cv::Point2f> seenF(seen.begin(), seen.end());
  cv::Rect roi =
      (cv::boundingRect(seenF) + cv::Size(16, 16) - cv::Point(8, 8)) & cv::Rect(0, 0, smooth.cols, smooth.rows);
  if (roi.width < 8 || roi.height < 8) return {};
  cv::Mat toRoi = (cv::Mat_<double>(3, 3) << 1, 0, -roi.x, 0, 1, -roi.y, 0, 0, 1);
  cv::Mat Wroi, blurred;
  cv::Mat(toRoi * W).convertTo(Wroi, CV_32F);
  cv::GaussianBlur(drawing, blurred, cv::Size(0, 0), 1.0);  // edges with a slope, for the gradient
  try {
    cv::findTransformECC(blurred, smooth(roi), Wroi, cv::MOTION_HOMOGRAPHY,
                         cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 25, 1e-4), cv::noArray(), 1);
  } catch (const cv::Exception&) {
    return {};
  }
  Wroi.convertTo(Wroi, CV_64F);
  return toRoi.inv() * Wroi * fromDrawing.inv();
}

}  // namespace

std::vector<QrGridReader::Finder> QrGridReader::finders(const cv::Mat& gray) const {
  std::vector<Finder> out;
  if (gray.empty()) return out;
  cv::Mat smooth;
  cv::GaussianBlur(gray, smooth, cv::Size(0, 0), 0.8);  // sensor noise would break the thin rings
  // Three ways of telling dark from light: a far or dim code needs a small local
  // block, a near one a large block, and Otsu's cut keeps rings a local mean splits.
  int side = std::min(gray.cols, gray.rows);
  std::vector<cv::Mat> binaries(3);
  cv::adaptiveThreshold(smooth, binaries[0], 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV,
                        std::max(11, side / 10) | 1, 5);
  cv::adaptiveThreshold(smooth, binaries[1], 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV,
                        std::max(7, side / 30) | 1, 3);
  cv::threshold(smooth, binaries[2], 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
  for (const cv::Mat& dark : binaries) collect(dark, out);
  return out;
}

void QrGridReader::collect(const cv::Mat& dark, std::vector<Finder>& out) const {
  std::vector<std::vector<cv::Point>> contours;
  std::vector<cv::Vec4i> tree;
  cv::findContours(dark, contours, tree, cv::RETR_TREE, cv::CHAIN_APPROX_SIMPLE);
  // A finder is found by its light ring's inner square and the dark core inside it:
  // the outer dark ring often runs into the code's dark modules (or a thumb) and
  // stops being a square, the ring's inside does not.
  auto depth = [&](size_t i) {
    int d = 0;
    for (int p = tree[i][3]; p >= 0; p = tree[static_cast<size_t>(p)][3]) ++d;
    return d;
  };
  for (size_t i = 0; i < contours.size(); ++i) {
    int core = tree[i][2];
    if (core < 0 || depth(i) % 2 == 0) continue;  // holes only, with something dark inside
    double a = cv::contourArea(contours[i]);
    if (a < 16) continue;
    // 25 : 9, loosely: blur thickens the core or the ring.
    double c = cv::contourArea(contours[static_cast<size_t>(core)]) / a;
    if (c < 0.15 || c > 0.65) continue;
    if (tree[static_cast<size_t>(core)][0] >= 0 &&
        cv::contourArea(contours[static_cast<size_t>(tree[static_cast<size_t>(core)][0])]) > 0.1 * a)
      continue;  // a second dark blob in the ring: not a finder
    std::vector<cv::Point> quad;
    double perimeter = cv::arcLength(contours[i], true);
    for (double eps : {0.04, 0.07, 0.1}) {
      cv::approxPolyDP(contours[i], quad, eps * perimeter, true);
      if (quad.size() == 4) break;
    }
    if (quad.size() != 4 || !cv::isContourConvex(quad)) continue;
    if (shoelace(quad) < 0) std::reverse(quad.begin(), quad.end());
    Finder f;
    for (int k = 0; k < 4; ++k) f.corners[static_cast<size_t>(k)] = cv::Point2f(quad[static_cast<size_t>(k)]);
    cv::Moments m = cv::moments(contours[static_cast<size_t>(core)]);
    if (m.m00 <= 0) continue;
    f.centre = cv::Point2f(static_cast<float>(m.m10 / m.m00), static_cast<float>(m.m01 / m.m00));
    for (int k = 0; k < 4; ++k)
      f.side +=
          7.0 / 5.0 * cv::norm(f.corners[static_cast<size_t>(k)] - f.corners[static_cast<size_t>((k + 1) % 4)]) / 4;
    bool seen = std::any_of(out.begin(), out.end(),
                            [&](const Finder& g) { return cv::norm(g.centre - f.centre) < 0.25 * g.side; });
    if (!seen) out.push_back(f);
  }
}

std::vector<std::string> QrGridReader::readAt(const cv::Mat& gray, const cv::Mat& modulesToFrame, int modules,
                                              const Decoder& decode) const {
  cv::Mat smooth;
  cv::GaussianBlur(gray, smooth, cv::Size(0, 0), 0.7);
  cv::Mat bits =
      readModules(smooth, modulesToFrame, modules,
                  {origin(Role::TopLeft, modules), origin(Role::TopRight, modules), origin(Role::BottomLeft, modules)});
  if (bits.empty()) return {};
  return decode(drawCode(bits));
}

std::vector<std::string> QrGridReader::read(const cv::Mat& gray, const std::vector<Finder>& found,
                                            const Decoder& decode, int limit) const {
  if (found.size() < 2) return {};
  cv::Mat smooth;
  cv::GaussianBlur(gray, smooth, cv::Size(0, 0), 0.7);
  const std::pair<Role, Role> roles[] = {{Role::TopLeft, Role::TopRight},    {Role::TopRight, Role::TopLeft},
                                         {Role::TopLeft, Role::BottomLeft},  {Role::BottomLeft, Role::TopLeft},
                                         {Role::TopRight, Role::BottomLeft}, {Role::BottomLeft, Role::TopRight}};

  for (size_t i = 0; i < found.size(); ++i)
    for (size_t j = i + 1; j < found.size(); ++j) {
      const Finder& fa = found[i];
      const Finder& fb = found[j];
      if (std::max(fa.side, fb.side) > 2.5 * std::min(fa.side, fb.side)) continue;
      double module = (fa.side + fb.side) / 14;
      double apart = cv::norm(fa.centre - fb.centre) / module;  // centre distance in modules
      for (int version = 1; version <= kMaxVersion; ++version) {
        int n = 17 + 4 * version;
        for (auto [ra, rb] : roles) {
          bool diagonal = ra != Role::TopLeft && rb != Role::TopLeft;
          double expected = (n - 7) * (diagonal ? std::sqrt(2.0) : 1.0);
          // Tilt shortens the distance seen; allow for it, not for a different size.
          if (apart < 0.6 * expected || apart > 1.3 * expected) continue;
          cv::Mat H = gridFromFinders(fa, ra, fb, rb, n);
          if (H.empty()) continue;
          cv::Point2d oa = origin(ra, n), ob = origin(rb, n);
          cv::Mat bits = readModules(smooth, H, n, {oa, ob});
          if (bits.empty()) continue;
          // Read as placed, then once more after aligning the grid to the frame.
          cv::Mat big = drawCode(bits);
          if (auto texts = decode(big); !texts.empty()) return texts;
          if (--limit <= 0) return {};
          // Each alignment matches a better drawing than the one before: a grid
          // placed far off by a tilted code's perspective comes in over a few rounds.
          cv::Mat refined = H, drawn = big;
          for (int round = 0; round < kAlignRounds; ++round) {
            refined = alignToFrame(smooth, refined, drawn);
            if (refined.empty()) break;
            cv::Mat again = readModules(smooth, refined, n, {oa, ob});
            if (again.empty()) break;
            drawn = drawCode(again);
            if (auto texts = decode(drawn); !texts.empty()) return texts;
          }
        }
      }
    }
  return {};
}

}  // namespace horror
