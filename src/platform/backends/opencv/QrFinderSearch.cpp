#include "platform/backends/opencv/QrFinderSearch.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

namespace horror {

namespace {

double shoelace(const std::vector<cv::Point>& q) {
  double s = 0;
  for (size_t i = 0; i < q.size(); ++i) {
    const auto& a = q[i];
    const auto& b = q[(i + 1) % q.size()];
    s += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  return s;
}

// Five runs (dark, light, dark, light, dark) as a line across a finder shows them:
// 1 : 1 : 3 : 1 : 1, loosely, for blur widens the dark and perspective the near side.
bool finderRuns(const int* r) {
  const int total = r[0] + r[1] + r[2] + r[3] + r[4];
  if (total < 7) return false;
  const double m = total / 7.0, slack = 0.7 * m;
  for (int k : {0, 1, 3, 4})
    if (std::abs(r[k] - m) > slack) return false;
  return std::abs(r[2] - 3 * m) < 1.6 * m;
}

// Centres and widths of the finder crossings along one line of a picture (255 dark):
// `at(i)` is the line's i-th pixel, `n` its length. Runs alternate in colour, so the
// last five runs, when the last is dark, are dark, light, dark, light, dark.
template <typename At>
void scanLine(int n, At at, std::vector<std::pair<int, int>>& hits) {
  int runs[5] = {}, starts[5] = {}, count = 0, start = 0;
  bool colour = n > 0 && at(0) != 0;
  for (int i = 1; i <= n; ++i) {
    const bool d = i < n && at(i) != 0;
    if (i < n && d == colour) continue;
    if (count == 5) std::rotate(runs, runs + 1, runs + 5), std::rotate(starts, starts + 1, starts + 5), --count;
    runs[count] = i - start, starts[count] = start, ++count;
    if (count == 5 && colour && finderRuns(runs))
      hits.emplace_back(starts[2] + runs[2] / 2, runs[0] + runs[1] + runs[2] + runs[3] + runs[4]);
    start = i, colour = d;
  }
}

// Walks from `c` along `step` in `scan` (255 dark): the core's dark, the light ring
// and the dark ring, each about a module (the core half one and a half) of `module`
// pixels. A blob or the frame's edge on that side ends the walk early: false.
bool ringFrom(const cv::Mat& scan, cv::Point2f c, cv::Point2f step, double module) {
  int runs[3] = {}, k = 0;
  bool want = true;  // dark
  for (int i = 0; i < 8 * module + 2; ++i) {
    const cv::Point p(cvRound(c.x + step.x * i), cvRound(c.y + step.y * i));
    if (p.x < 0 || p.y < 0 || p.x >= scan.cols || p.y >= scan.rows) return false;
    if ((scan.at<uchar>(p) != 0) != want) {
      want = !want;
      if (++k == 3) break;
    }
    ++runs[k];
  }
  if (k < 3) return false;
  auto near = [&](int r, double m) { return std::abs(r - m) < 0.75 * module + 1; };
  return near(runs[0], 1.5 * module) && near(runs[1], module) && near(runs[2], module);
}

}  // namespace

std::vector<QrFinderSearch::Finder> QrFinderSearch::find(const cv::Mat& gray) const {
  std::vector<Finder> out;
  if (gray.empty()) return out;
  cv::Mat smooth;
  cv::GaussianBlur(gray, smooth, cv::Size(0, 0), 0.8);  // sensor noise would break the thin rings
  const int side = std::min(gray.cols, gray.rows);
  const int bigBlock = std::max(11, side / 10) | 1, smallBlock = std::max(7, side / 30) | 1;
  cv::Mat scan;
  cv::adaptiveThreshold(smooth, scan, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV, bigBlock, 5);
  // Crossings along every second row and column, as boxes around them.
  std::vector<cv::Rect> boxes;
  std::vector<std::pair<int, int>> hits;
  std::vector<Crossing> crossings;
  // A crossing counts when the line across it shows at least half a finder too (the
  // core, the light ring and the dark ring on one side: the other may be cut open):
  // an edge or a stripe of the background rarely does.
  auto add = [&](int cx, int cy, int total, cv::Point2f across) {
    const double module = total / 7.0;
    const cv::Point2f c(static_cast<float>(cx), static_cast<float>(cy));
    if (!ringFrom(scan, c, across, module) && !ringFrom(scan, c, -across, module)) return;
    const int r = total;  // a finder's width around its centre, and as much again for the grid's corners
    boxes.emplace_back(cx - r, cy - r, 2 * r + 1, 2 * r + 1);
    crossings.push_back({c, total});
  };
  for (int y = 0; y < scan.rows; y += 2) {
    const uchar* row = scan.ptr<uchar>(y);
    hits.clear();
    scanLine(scan.cols, [&](int i) { return row[i]; }, hits);
    for (auto [x, total] : hits) add(x, y, total, {0, 1});
  }
  for (int x = 0; x < scan.cols; x += 2) {
    hits.clear();
    scanLine(scan.rows, [&](int i) { return scan.at<uchar>(i, x); }, hits);
    for (auto [y, total] : hits) add(x, y, total, {1, 0});
  }
  if (boxes.empty()) return out;
  // Overlapping boxes become one region.
  const cv::Rect frame(0, 0, gray.cols, gray.rows);
  std::vector<cv::Rect> regions;
  for (cv::Rect b : boxes) {
    b &= frame;
    for (bool merged = true; merged;) {
      merged = false;
      for (size_t i = 0; i < regions.size(); ++i)
        if ((regions[i] & b).area() > 0) {
          b |= regions[i];
          regions.erase(regions.begin() + static_cast<long>(i));
          merged = true;
          break;
        }
    }
    regions.push_back(b);
  }
  cv::Mat unused;
  const double otsu = cv::threshold(smooth, unused, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
  for (const cv::Rect& region : regions) {
    collect(scan(region), region.tl(), scan, crossings, out);
    // The small block's mean needs the pixels half a block around the region.
    const int pad = smallBlock / 2 + 1;
    const cv::Rect padded = cv::Rect(region.x - pad, region.y - pad, region.width + 2 * pad, region.height + 2 * pad) & frame;
    cv::Mat small;
    cv::adaptiveThreshold(smooth(padded), small, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV, smallBlock, 3);
    collect(small(region - padded.tl()), region.tl(), scan, crossings, out);
    cv::Mat cut;
    cv::threshold(smooth(region), cut, otsu, 255, cv::THRESH_BINARY_INV);
    collect(cut, region.tl(), scan, crossings, out);
  }
  return out;
}

void QrFinderSearch::collect(const cv::Mat& darkPart, cv::Point offset, const cv::Mat& scan,
                             const std::vector<Crossing>& crossings, std::vector<Finder>& out) const {
  std::vector<std::vector<cv::Point>> contours;
  std::vector<cv::Vec4i> tree;
  cv::Mat dark = darkPart.clone();  // findContours wants a picture of its own
  cv::findContours(dark, contours, tree, cv::RETR_TREE, cv::CHAIN_APPROX_SIMPLE, offset);
  auto depth = [&](size_t i) {
    int d = 0;
    for (int p = tree[i][3]; p >= 0; p = tree[static_cast<size_t>(p)][3]) ++d;
    return d;
  };
  auto quadOf = [](const std::vector<cv::Point>& contour, std::vector<cv::Point>& quad) {
    const double perimeter = cv::arcLength(contour, true);
    for (double eps : {0.04, 0.07, 0.1}) {
      cv::approxPolyDP(contour, quad, eps * perimeter, true);
      if (quad.size() == 4) break;
    }
    if (quad.size() != 4 || !cv::isContourConvex(quad)) return false;
    if (shoelace(quad) < 0) std::reverse(quad.begin(), quad.end());
    return true;
  };
  auto keep = [&](Finder f) {
    bool seen = std::any_of(out.begin(), out.end(),
                            [&](const Finder& g) { return cv::norm(g.centre - f.centre) < 0.25 * g.side; });
    if (!seen) out.push_back(f);
  };
  for (size_t i = 0; i < contours.size(); ++i) {
    std::vector<cv::Point> quad;
    const int core = tree[i][2];
    if (depth(i) % 2 == 1 && core >= 0) {
      // A hole with something dark inside: the light ring's inner square and the core.
      // The outer dark ring often runs into the code's dark modules (or a thumb) and
      // stops being a square; the ring's inside does not.
      const double a = cv::contourArea(contours[i]);
      if (a < 16) continue;
      // 25 : 9, loosely: blur thickens the core or the ring.
      const double c = cv::contourArea(contours[static_cast<size_t>(core)]) / a;
      if (c < 0.15 || c > 0.65) continue;
      if (tree[static_cast<size_t>(core)][0] >= 0 &&
          cv::contourArea(contours[static_cast<size_t>(tree[static_cast<size_t>(core)][0])]) > 0.1 * a)
        continue;  // a second dark blob in the ring: not a finder
      if (!quadOf(contours[i], quad)) continue;
      cv::Moments m = cv::moments(contours[static_cast<size_t>(core)]);
      if (m.m00 <= 0) continue;
      Finder f;
      for (int k = 0; k < 4; ++k) f.corners[static_cast<size_t>(k)] = cv::Point2f(quad[static_cast<size_t>(k)]);
      f.centre = cv::Point2f(static_cast<float>(m.m10 / m.m00), static_cast<float>(m.m01 / m.m00));
      for (int k = 0; k < 4; ++k)
        f.side += 7.0 / 5.0 * cv::norm(f.corners[static_cast<size_t>(k)] - f.corners[static_cast<size_t>((k + 1) % 4)]) / 4;
      keep(f);
    } else if (depth(i) % 2 == 0 && core < 0) {
      // A dark square with nothing inside, not in a ring's hole: a core whose rings a
      // light blob or the frame's edge cut open on one side, when a line of the scan
      // crossed it as a finder and the ring shows on the other three sides (a square
      // of a code's modules seldom has all that).
      if (tree[i][3] >= 0) continue;
      const double a = cv::contourArea(contours[i]);
      if (a < 9 || !quadOf(contours[i], quad)) continue;
      if (cv::contourArea(quad) < 0.8 * a) continue;
      cv::Moments m = cv::moments(contours[i]);
      if (m.m00 <= 0) continue;
      const cv::Point2f c(static_cast<float>(m.m10 / m.m00), static_cast<float>(m.m01 / m.m00));
      const double module = std::sqrt(a) / 3;
      // The core's sides, as directions from its centre.
      cv::Point2f dirs[2];
      for (int k = 0; k < 2; ++k) {
        const cv::Point2f mid = (cv::Point2f(quad[static_cast<size_t>(k)]) + cv::Point2f(quad[static_cast<size_t>(k + 1)])) / 2;
        const cv::Point2f d = mid - c;
        dirs[k] = d / static_cast<float>(cv::norm(d));
      }
      // A line of the scan crossed it as a whole finder of its size.
      const bool crossed = std::any_of(crossings.begin(), crossings.end(), [&](const Crossing& x) {
        return cv::norm(x.at - c) < 1.5 * module && std::abs(x.width - 7 * module) < 2 * module;
      });
      if (!crossed) continue;
      int sides = 0;
      for (const cv::Point2f& d : dirs) sides += ringFrom(scan, c, d, module) + ringFrom(scan, c, -d, module);
      if (sides < 3) continue;
      Finder f;
      for (int k = 0; k < 4; ++k)
        f.corners[static_cast<size_t>(k)] = c + (cv::Point2f(quad[static_cast<size_t>(k)]) - c) * (5.0f / 3.0f);
      f.centre = c;
      f.side = 7 * module;
      keep(f);
    }
  }
}

}  // namespace horror
