#include "platform/backends/opencv/QrGridReader.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <initializer_list>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include "platform/backends/opencv/QrFinderSearch.h"
#include "platform/backends/opencv/QrLayout.h"
#include "platform/backends/opencv/QrScanner.h"

namespace horror {

namespace {

using Complex = std::complex<double>;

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

constexpr int kPixelsPerModule = 4;
// About what placing, sampling and reading one guess of the grid costs at most: none
// starts with less time left.
constexpr std::chrono::microseconds kGuessCost(2500);

// The frame's grey at a point, by bilinear interpolation; -1 outside the frame.
double greyAt(const cv::Mat& img, cv::Point2d p) {
  // Written so that a NaN (a degenerate grid guess) also counts as outside.
  if (!(p.x >= 0 && p.y >= 0 && p.x < img.cols - 1 && p.y < img.rows - 1)) return -1;
  int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
  double fx = p.x - x, fy = p.y - y;
  auto at = [&](int yy, int xx) { return static_cast<double>(img.at<uchar>(yy, xx)); };
  return (at(y, x) * (1 - fx) + at(y, x + 1) * fx) * (1 - fy) + (at(y + 1, x) * (1 - fx) + at(y + 1, x + 1) * fx) * fy;
}

// The frame's grey at every module centre under homography `H` (modules -> frame),
// and the cut between the black and the white of the finders at `origins`.
struct Sampled {
  cv::Mat grey;  // n x n, CV_64F, -1 outside the frame
  double cut = 0;
  bool contrast = false;  // the finders show a code's black and white
};
Sampled sample(const cv::Mat& img, const cv::Mat& H, int n, std::initializer_list<cv::Point2d> origins) {
  std::vector<cv::Point2d> centres, at;
  centres.reserve(static_cast<size_t>(n * n));
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) centres.emplace_back(x + 0.5, y + 0.5);
  cv::perspectiveTransform(centres, at, H);
  Sampled s;
  s.grey.create(n, n, CV_64F);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) s.grey.at<double>(y, x) = greyAt(img, at[static_cast<size_t>(y * n + x)]);
  double black = 0, white = 0;
  int nb = 0, nw = 0;
  for (cv::Point2d o : origins)
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 7; ++x) {
        double v = s.grey.at<double>(static_cast<int>(o.y) + y, static_cast<int>(o.x) + x);
        if (v < 0) continue;
        if (finderDark(x, y))
          black += v, ++nb;
        else
          white += v, ++nw;
      }
  if (nb == 0 || nw == 0) return s;
  black /= nb, white /= nw;
  s.cut = (black + white) / 2;
  s.contrast = white - black >= 20;
  return s;
}

// The modules as read (0 dark, 255 light) with the fixed patterns painted back; empty
// without a code's contrast. A module outside the frame reads as light.
cv::Mat toBits(const Sampled& s, const QrLayout& layout) {
  if (!s.contrast) return {};
  const int n = layout.modules();
  cv::Mat bits(n, n, CV_8U);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      double v = s.grey.at<double>(y, x);
      bits.at<uchar>(y, x) = v >= 0 && v < s.cut ? 0 : 255;
    }
  layout.paint(bits);
  return bits;
}

// How well the frame agrees with the modules every code of this version has in place,
// away from the finders (those placed the grid): the share of timing, alignment,
// version and dark modules that read right, less a little for each format bit that
// no valid format word explains. A right grid scores near 1, noise near 0.5.
double agreement(const Sampled& s, const QrLayout& layout) {
  const int n = layout.modules();
  auto inFinder = [&](cv::Point p) {
    return (p.x < 8 && p.y < 8) || (p.x >= n - 8 && p.y < 8) || (p.x < 8 && p.y >= n - 8);
  };
  int agree = 0, seen = 0;
  for (const auto& m : layout.fixedModules()) {
    if (inFinder(m.at)) continue;
    double v = s.grey.at<double>(m.at.y, m.at.x);
    if (v < 0) continue;
    ++seen;
    agree += (v < s.cut) == (m.value == 0);
  }
  int format = 15;
  for (int copy = 0; copy < 2; ++copy) {
    unsigned bits = 0;
    bool inside = true;
    for (cv::Point p : layout.formatPlaces(copy)) {
      double v = s.grey.at<double>(p.y, p.x);
      inside = inside && v >= 0;
      bits = bits << 1 | (v >= 0 && v < s.cut ? 1u : 0u);
    }
    if (inside) format = std::min(format, QrLayout::formatDistance(bits));
  }
  return (seen ? static_cast<double>(agree) / seen : 0.5) - 0.02 * format;
}

// `bits` with its quiet zone, `pixels` to a module.
cv::Mat drawCode(const cv::Mat& bits, int pixels = kPixelsPerModule) {
  cv::Mat framed, big;
  cv::copyMakeBorder(bits, framed, kQrQuietModules, kQrQuietModules, kQrQuietModules, kQrQuietModules,
                     cv::BORDER_CONSTANT, cv::Scalar(255));
  cv::resize(framed, big, cv::Size(), pixels, pixels, cv::INTER_NEAREST);
  return big;
}

// The least-squares homography taking `from` to `to` (at least four points, no three
// in line), empty when they do not fix one. A direct linear solve with both sides moved
// to their centroid and scaled to about one: findHomography's refinement costs ten
// times as much, and every guess of a grid needs one.
cv::Mat fitHomography(const std::vector<cv::Point2f>& from, const std::vector<cv::Point2f>& to) {
  auto normaliser = [](const std::vector<cv::Point2f>& pts) {
    cv::Point2d c;
    for (const auto& p : pts) c += cv::Point2d(p);
    c /= static_cast<double>(pts.size());
    double spread = 0;
    for (const auto& p : pts) spread += cv::norm(cv::Point2d(p) - c);
    const double k = spread > 0 ? static_cast<double>(pts.size()) / spread : 1;
    return cv::Matx33d(k, 0, -k * c.x, 0, k, -k * c.y, 0, 0, 1);
  };
  if (from.size() < 4 || from.size() != to.size()) return {};
  const cv::Matx33d A = normaliser(from), B = normaliser(to);
  cv::Mat M(static_cast<int>(2 * from.size()), 8, CV_64F), r(M.rows, 1, CV_64F);
  for (size_t i = 0; i < from.size(); ++i) {
    const cv::Vec3d p = A * cv::Vec3d(from[i].x, from[i].y, 1), q = B * cv::Vec3d(to[i].x, to[i].y, 1);
    const double rows[2][9] = {{p[0], p[1], 1, 0, 0, 0, -q[0] * p[0], -q[0] * p[1], q[0]},
                               {0, 0, 0, p[0], p[1], 1, -q[1] * p[0], -q[1] * p[1], q[1]}};
    for (int k = 0; k < 2; ++k) {
      double* m = M.ptr<double>(static_cast<int>(2 * i) + k);
      std::copy(rows[k], rows[k] + 8, m);
      r.at<double>(static_cast<int>(2 * i) + k) = rows[k][8];
    }
  }
  cv::Mat h;
  if (!cv::solve(M, r, h, cv::DECOMP_SVD) || !cv::checkRange(h)) return {};
  const cv::Matx33d Hn(h.at<double>(0), h.at<double>(1), h.at<double>(2), h.at<double>(3), h.at<double>(4),
                       h.at<double>(5), h.at<double>(6), h.at<double>(7), 1);
  cv::Matx33d H = B.inv() * Hn * A;
  if (std::abs(H(2, 2)) < 1e-12) return {};
  H *= 1.0 / H(2, 2);
  return cv::Mat(H, true);
}

// Modules -> frame for finders in roles of a code of `n` modules (two or three, the
// first two not on one corner): a similarity from the first two centres puts every
// module corner roughly in place, each finder's detected corners are paired with the
// nearest, and the pairs give the homography. Empty when they do not.
using Placed = std::pair<const QrGridReader::Finder*, Role>;
cv::Mat gridFromFinders(const std::vector<Placed>& placed, int n, std::vector<cv::Point2f>& modulePts,
                        std::vector<cv::Point2f>& framePts) {
  cv::Point2d oa = origin(placed[0].second, n), ob = origin(placed[1].second, n);
  Complex wa(oa.x + 3.5, oa.y + 3.5), wb(ob.x + 3.5, ob.y + 3.5);
  Complex za(placed[0].first->centre.x, placed[0].first->centre.y), zb(placed[1].first->centre.x, placed[1].first->centre.y);
  Complex scale = (zb - za) / (wb - wa), shift = za - scale * wa;
  modulePts.clear(), framePts.clear();
  for (auto [f, role] : placed) {
    const cv::Point2d o = origin(role, n);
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
  return fitHomography(modulePts, framePts);
}

// Two finders place the far side of a code poorly under perspective. The alignment
// pattern farthest from them is looked for within a few modules of where the grid
// puts it (the offset whose 5 x 5 pattern shows the most contrast between its light
// ring and its dark parts); its outline joins the finders' corners and the grid is
// fitted again. Answers `H` unchanged when no pattern stands out.
cv::Mat withAlignment(const cv::Mat& img, const cv::Mat& H, const QrLayout& layout,
                      const std::vector<Placed>& placed, std::vector<cv::Point2f> modulePts,
                      std::vector<cv::Point2f> framePts) {
  const int n = layout.modules();
  cv::Point far;
  double farthest = -1;
  for (cv::Point c : layout.alignmentCentres()) {
    double d = 1e9;
    for (auto [f, role] : placed) d = std::min(d, cv::norm(cv::Point2d(c) - origin(role, n) - cv::Point2d(3, 3)));
    if (d > farthest) farthest = d, far = c;
  }
  if (farthest < 0) return H;
  constexpr double kStep = 0.25, kReach = 3.5;
  const int steps = static_cast<int>(2 * kReach / kStep) + 1;
  // Module centres of the pattern at every offset, mapped in one go.
  std::vector<cv::Point2d> at, seen;
  for (int oy = 0; oy < steps; ++oy)
    for (int ox = 0; ox < steps; ++ox)
      for (int y = -2; y <= 2; ++y)
        for (int x = -2; x <= 2; ++x)
          at.emplace_back(far.x + 0.5 + x - kReach + ox * kStep, far.y + 0.5 + y - kReach + oy * kStep);
  cv::perspectiveTransform(at, seen, H);
  double best = 0, second = 0;
  cv::Point2d bestOffset;
  size_t k = 0;
  for (int oy = 0; oy < steps; ++oy)
    for (int ox = 0; ox < steps; ++ox) {
      double light = 0, dark = 0;
      bool inside = true;
      for (int y = -2; y <= 2; ++y)
        for (int x = -2; x <= 2; ++x, ++k) {
          double v = greyAt(img, seen[k]);
          inside = inside && v >= 0;
          (std::max(std::abs(x), std::abs(y)) == 1 ? light : dark) += v;
        }
      if (!inside) continue;
      double contrast = light / 8 - dark / 17;
      if (contrast > best) {
        if (std::abs(ox * kStep - kReach - bestOffset.x) > 1.5 || std::abs(oy * kStep - kReach - bestOffset.y) > 1.5)
          second = best;
        best = contrast, bestOffset = {ox * kStep - kReach, oy * kStep - kReach};
      }
    }
  if (best < 20 || best < 1.3 * second) return H;
  // The pattern's outline at the offset found, in frame pixels: the grid's own shape
  // there, moved to where the pattern is.
  std::vector<cv::Point2d> outline = {{far.x - 2.0, far.y - 2.0}, {far.x + 3.0, far.y - 2.0}, {far.x + 3.0, far.y + 3.0},
                                      {far.x - 2.0, far.y + 3.0}, {far.x + 0.5, far.y + 0.5}},
                           placedAt, shifted = outline;
  for (auto& p : shifted) p += bestOffset;
  cv::perspectiveTransform(shifted, placedAt, H);
  for (size_t i = 0; i < outline.size(); ++i) {
    modulePts.emplace_back(outline[i]);
    framePts.emplace_back(placedAt[i]);
  }
  cv::Mat refit = fitHomography(modulePts, framePts);
  return refit.empty() ? H : refit;
}

// Frame pixels per module near the code's centre under H.
double modulePixels(const cv::Mat& H, int n) {
  std::vector<cv::Point2d> in = {{n / 2.0, n / 2.0}, {n / 2.0 + 1, n / 2.0}, {n / 2.0, n / 2.0 + 1}}, out;
  cv::perspectiveTransform(in, out, H);
  return std::sqrt(cv::norm(out[1] - out[0]) * cv::norm(out[2] - out[0]));
}

// How crisply the frame shows modules at the centres the grid `H` puts them: the mean
// distance of each centre's grey from the cut between black and white (a centre on a
// module's edge reads mid grey), as a share of half the contrast, with the agreement
// of the fixed modules on top (which tells a grid a whole module off from the right one).
double crispness(const cv::Mat& img, const cv::Mat& H, const QrLayout& layout, std::initializer_list<cv::Point2d> origins,
                 double cut, double half) {
  const int n = layout.modules();
  Sampled s = sample(img, H, n, origins);
  s.cut = cut;
  double sum = 0;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const double v = s.grey.at<double>(y, x);
      if (v >= 0) sum += std::min(std::abs(v - cut), half) / half;  // outside the frame: nothing
    }
  return sum / (n * n) + agreement(s, layout);
}

// Two finders leave the far side of the grid to extrapolation, and a small error in
// their corners tilts it by modules. This moves the code's four corners in the frame,
// one at a time by a module, half a module and a quarter, as long as the modules
// grow crisper (crispness). Answers the grid found, `H` itself when nothing helped;
// stops early when `spent()`.
cv::Mat sharpenGrid(const cv::Mat& img, const cv::Mat& H, const QrLayout& layout, std::initializer_list<cv::Point2d> origins,
                    const std::function<bool()>& spent) {
  const int n = layout.modules();
  Sampled first = sample(img, H, n, origins);
  if (!first.contrast) return H;
  double black = first.cut, white = first.cut;  // the finders' levels, from the cut and the spread
  {
    const cv::Mat g = first.grey;
    double lo = 0, hi = 0;
    int nl = 0, nh = 0;
    for (cv::Point2d o : origins)
      for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x) {
          const double v = g.at<double>(static_cast<int>(o.y) + y, static_cast<int>(o.x) + x);
          if (v < 0) continue;
          (finderDark(x, y) ? lo : hi) += v, ++(finderDark(x, y) ? nl : nh);
        }
    if (nl && nh) black = lo / nl, white = hi / nh;
  }
  const double half = std::max(10.0, (white - black) / 2);
  const std::vector<cv::Point2f> square = {{0, 0}, {float(n), 0}, {float(n), float(n)}, {0, float(n)}};
  std::vector<cv::Point2f> corners;
  cv::perspectiveTransform(square, corners, cv::Mat(H));
  auto gridOf = [&](const std::vector<cv::Point2f>& c) { return cv::getPerspectiveTransform(square, c); };
  double best = crispness(img, H, layout, origins, first.cut, half);
  const double module = modulePixels(H, n);
  const cv::Point2f moves[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  for (double step : {1.0, 0.5, 0.25}) {
    const float d = static_cast<float>(step * module);
    for (int sweep = 0; sweep < 6; ++sweep) {
      bool better = false;
      for (size_t k = 0; k < 4; ++k)
        for (cv::Point2f m : moves) {
          if (spent()) return gridOf(corners);
          std::vector<cv::Point2f> c = corners;
          c[k] += m * d;
          const double score = crispness(img, gridOf(c), layout, origins, first.cut, half);
          if (score > best + 1e-4) best = score, corners = c, better = true;
        }
      if (!better) break;
    }
  }
  return gridOf(corners);
}

// The grid from two finders is extrapolated across the code; this pulls it onto the
// frame's edges by matching the code as read (`bits`, drawn `pixels` to a module)
// against the frame with ECC, the frame's part scaled to about as many pixels a
// module. Answers the refined modules -> frame homography, or empty when the match
// does not converge (the guess of the grid was wrong) or would not end by `deadline`.
cv::Mat alignToFrame(const cv::Mat& smooth, const cv::Mat& H, const cv::Mat& bits, int pixels, int iterations,
                     QrGridReader::Clock::time_point deadline, double& costPerPixel) {
  const cv::Mat drawing = drawCode(bits, pixels);
  // Half as much again: a match's cost varies with how fast it converges.
  const double cost = 1.5 * costPerPixel * static_cast<double>(drawing.total()) * iterations;
  const auto start = QrGridReader::Clock::now();
  // The reading of what it gives follows before the next check.
  if (start + std::chrono::duration<double, std::milli>(cost) + kGuessCost > deadline) return {};
  cv::Mat fromDrawing = (cv::Mat_<double>(3, 3) << 1.0 / pixels, 0, -kQrQuietModules, 0, 1.0 / pixels,
                         -kQrQuietModules, 0, 0, 1);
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
  // A large code is matched on a smaller copy: the cost is the template's, the detail
  // beyond a few pixels a module only slows the gradients down.
  const double shrink = std::min(1.0, 1.5 * pixels / std::max(1.0, modulePixels(H, bits.cols)));
  cv::Mat part = smooth(roi);
  if (shrink < 0.99) cv::resize(part, part, cv::Size(), shrink, shrink, cv::INTER_AREA);
  cv::Mat toRoi = (cv::Mat_<double>(3, 3) << shrink, 0, -roi.x * shrink, 0, shrink, -roi.y * shrink, 0, 0, 1);
  cv::Mat Wroi, blurred;
  cv::Mat(toRoi * W).convertTo(Wroi, CV_32F);
  cv::GaussianBlur(drawing, blurred, cv::Size(0, 0), pixels / 4.0);  // edges with a slope, for the gradient
  bool converged = true;
  try {
    cv::findTransformECC(blurred, part, Wroi, cv::MOTION_HOMOGRAPHY,
                         cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, iterations, 1e-4),
                         cv::noArray(), 1);
  } catch (const cv::Exception&) {
    converged = false;
  }
  const double ms = std::chrono::duration<double, std::milli>(QrGridReader::Clock::now() - start).count();
  // The dearest recent match, forgotten slowly: one that ends early (converged) must
  // not make the next, which may not, look cheap.
  const double now = ms / (static_cast<double>(drawing.total()) * iterations);
  costPerPixel = std::max(now, 0.8 * costPerPixel + 0.2 * now);
  if (!converged) return {};
  Wroi.convertTo(Wroi, CV_64F);
  return toRoi.inv() * Wroi * fromDrawing.inv();
}

}  // namespace

std::vector<QrGridReader::Finder> QrGridReader::finders(const cv::Mat& gray) const {
  return QrFinderSearch().find(gray);
}

std::vector<std::string> QrGridReader::readAt(const cv::Mat& gray, const cv::Mat& modulesToFrame, int modules,
                                              const Decoder& decode) const {
  const int version = (modules - 17) / 4;
  if (version < 1 || version > QrLayout::kMaxVersion || modules != 17 + 4 * version) return {};
  const QrLayout layout(version);
  cv::Mat smooth;
  cv::GaussianBlur(gray, smooth, cv::Size(0, 0), 0.7);
  cv::Mat bits = toBits(sample(smooth, modulesToFrame, modules,
                               {origin(Role::TopLeft, modules), origin(Role::TopRight, modules),
                                origin(Role::BottomLeft, modules)}),
                        layout);
  if (bits.empty()) return {};
  return decode(drawCode(bits));
}

std::vector<std::string> QrGridReader::read(const cv::Mat& gray, const std::vector<Finder>& found,
                                            const Decoder& decode, Clock::time_point deadline, bool* stopped) const {
  auto outOfTime = [&] {
    const bool out = Clock::now() + kGuessCost > deadline;
    if (out && stopped) *stopped = true;
    return out;
  };
  if (found.size() < 2) return {};
  cv::Mat smooth;
  cv::GaussianBlur(gray, smooth, cv::Size(0, 0), 0.7);
  const std::pair<Role, Role> roles[] = {{Role::TopLeft, Role::TopRight},    {Role::TopRight, Role::TopLeft},
                                         {Role::TopLeft, Role::BottomLeft},  {Role::BottomLeft, Role::TopLeft},
                                         {Role::TopRight, Role::BottomLeft}, {Role::BottomLeft, Role::TopRight}};
  static const std::vector<QrLayout> layouts = [] {
    std::vector<QrLayout> v;
    for (int version = 1; version <= kMaxVersion; ++version) v.emplace_back(version);
    return v;
  }();
  struct Guess {
    cv::Mat H, bits;
    const QrLayout* layout;
    std::vector<Placed> placed;
    std::vector<cv::Point2f> modulePts, framePts;
    cv::Point2d oa, ob;
    double score;
  };
  std::vector<Guess> guesses;
  auto add = [&](const std::vector<Placed>& placed, const QrLayout& layout, double bonus) {
    const int n = layout.modules();
    std::vector<cv::Point2f> modulePts, framePts;
    cv::Mat H = gridFromFinders(placed, n, modulePts, framePts);
    if (H.empty()) return;
    cv::Point2d oa = origin(placed[0].second, n), ob = origin(placed[1].second, n);
    Sampled s = sample(smooth, H, n, {oa, ob});
    cv::Mat bits = toBits(s, layout);
    if (!bits.empty())
      guesses.push_back({H, bits, &layout, placed, modulePts, framePts, oa, ob, agreement(s, layout) + bonus});
  };
  // Three finders of one code (an L, turning clockwise on screen from the corner one)
  // place the grid by twelve corners; their guesses come first.
  for (size_t i = 0; i < found.size(); ++i)
    for (size_t j = 0; j < found.size(); ++j)
      for (size_t k = j + 1; k < found.size(); ++k) {
        if (i == j || i == k) continue;
        const Finder *tl = &found[i], *a = &found[j], *b = &found[k];
        cv::Point2d u = a->centre - tl->centre, v = b->centre - tl->centre;
        if (u.cross(v) < 0) std::swap(a, b), std::swap(u, v);
        const double lu = cv::norm(u), lv = cv::norm(v);
        if (std::max(lu, lv) > 1.6 * std::min(lu, lv) || std::abs(u.dot(v)) > 0.5 * lu * lv) continue;
        const double module = (tl->side + a->side + b->side) / 21;
        for (const QrLayout& layout : layouts) {
          const double apart = (lu + lv) / 2 / module, expected = layout.modules() - 7;
          if (apart < 0.75 * expected || apart > 1.25 * expected) continue;
          if (outOfTime()) return {};
          add({{tl, Role::TopLeft}, {a, Role::TopRight}, {b, Role::BottomLeft}}, layout, 0.1);
        }
      }
  // Every way two finders can sit in a code of each version, placed and scored.
  for (size_t i = 0; i < found.size(); ++i)
    for (size_t j = i + 1; j < found.size(); ++j) {
      const Finder& fa = found[i];
      const Finder& fb = found[j];
      if (std::max(fa.side, fb.side) > 2.5 * std::min(fa.side, fb.side)) continue;
      double module = (fa.side + fb.side) / 14;
      double apart = cv::norm(fa.centre - fb.centre) / module;  // centre distance in modules
      for (const QrLayout& layout : layouts) {
        const int n = layout.modules();
        for (auto [ra, rb] : roles) {
          if (outOfTime()) return {};
          bool diagonal = ra != Role::TopLeft && rb != Role::TopLeft;
          double expected = (n - 7) * (diagonal ? std::sqrt(2.0) : 1.0);
          // Tilt shortens the distance seen; allow for it, not for a different size.
          if (apart < 0.6 * expected || apart > 1.3 * expected) continue;
          add({{&fa, ra}, {&fb, rb}}, layout, 0);
        }
      }
    }
  std::stable_sort(guesses.begin(), guesses.end(), [](const Guess& a, const Guess& b) { return a.score > b.score; });
  // Read as placed, best first: cheap, and enough for a code seen straight on; then
  // once more with the farthest alignment pattern joining the fit (a code in
  // perspective), which the matching below starts from.
  for (Guess& g : guesses) {
    if (outOfTime()) return {};
    if (auto texts = decode(drawCode(g.bits)); !texts.empty()) return texts;
    if (g.layout->alignmentCentres().empty()) continue;
    cv::Mat H = withAlignment(smooth, g.H, *g.layout, g.placed, g.modulePts, g.framePts);
    cv::Mat bits = toBits(sample(smooth, H, g.layout->modules(), {g.oa, g.ob}), *g.layout);
    if (bits.empty()) continue;
    g.H = H, g.bits = bits;
    if (auto texts = decode(drawCode(g.bits)); !texts.empty()) return texts;
  }
  // Then the best guesses sharpened (their corners moved until the modules are crisp),
  // and matched against the frame, coarse before fine; each round matches the drawing
  // the round before read. A guess the frame hardly agrees with is noise (a texture
  // with finder-like squares), not a code placed a little off.
  constexpr double kWorthMatching = 0.55;
  // A grid placed a module off agrees poorly with the fixed modules, so the first few
  // guesses are sharpened whatever their score, and scored again.
  constexpr size_t kAlwaysSharpened = 3;
  for (size_t rank = 0; rank < guesses.size(); ++rank) {
    Guess& g = guesses[rank];
    if (g.score < kWorthMatching && rank >= kAlwaysSharpened) break;
    if (outOfTime()) return {};
    cv::Mat H = sharpenGrid(smooth, g.H, *g.layout, {g.oa, g.ob}, outOfTime);
    Sampled s = sample(smooth, H, g.layout->modules(), {g.oa, g.ob});
    cv::Mat bits = toBits(s, *g.layout);
    if (bits.empty()) continue;
    g.H = H, g.bits = bits, g.score = std::max(g.score, agreement(s, *g.layout));
    if (auto texts = decode(drawCode(g.bits)); !texts.empty()) return texts;
  }
  for (const Guess& g : guesses) {
    if (g.score < kWorthMatching) continue;
    cv::Mat refined = g.H, bits = g.bits;
    for (auto [pixels, iterations] : {std::pair{2, 15}, std::pair{4, 10}}) {
      refined = alignToFrame(smooth, refined, bits, pixels, iterations, deadline, alignCost_);
      if (refined.empty()) break;
      Sampled s = sample(smooth, refined, g.layout->modules(), {g.oa, g.ob});
      bits = toBits(s, *g.layout);
      if (bits.empty()) break;
      if (auto texts = decode(drawCode(bits)); !texts.empty()) return texts;
    }
    if (!refined.empty() && !outOfTime()) {
      cv::Mat H = sharpenGrid(smooth, refined, *g.layout, {g.oa, g.ob}, outOfTime);
      bits = toBits(sample(smooth, H, g.layout->modules(), {g.oa, g.ob}), *g.layout);
      if (!bits.empty())
        if (auto texts = decode(drawCode(bits)); !texts.empty()) return texts;
    }
    if (outOfTime()) return {};
  }
  return {};
}

}  // namespace horror
