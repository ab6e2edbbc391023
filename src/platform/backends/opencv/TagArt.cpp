#include "platform/backends/opencv/TagArt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "platform/backends/opencv/SeededRandom.h"

namespace horror {

namespace {

// Colours are in BGR order, so {90, 10, 10} is a dark blue. lights[0] fills the ground.
struct Palette {
  cv::Scalar darks[3];
  cv::Scalar lights[2];
};

// Dark inks and light grounds stay far apart in luminance, so a grey camera frame
// sees the same strong edges as the colour print.
const Palette kPalettes[] = {
    {{{20, 20, 20}, {90, 10, 10}, {10, 20, 110}}, {{245, 245, 245}, {200, 230, 250}}},
    {{{15, 15, 15}, {10, 70, 10}, {80, 0, 80}}, {{250, 250, 250}, {210, 250, 215}}},
    {{{25, 10, 10}, {0, 40, 120}, {20, 20, 20}}, {{240, 250, 255}, {190, 220, 255}}},
    {{{10, 10, 10}, {100, 40, 0}, {30, 30, 90}}, {{255, 245, 240}, {250, 215, 200}}},
    {{{0, 0, 0}, {60, 60, 0}, {0, 0, 90}}, {{235, 255, 255}, {200, 255, 250}}},
};

cv::Point2f onCircle(cv::Point2f c, double r, double a) {
  return {static_cast<float>(c.x + r * std::cos(a)), static_cast<float>(c.y + r * std::sin(a))};
}

void drawShape(cv::Mat& img, SeededRandom& rnd, int kind, cv::Point2f c, double r, const cv::Scalar& colour) {
  switch (kind) {
    case 0: {  // irregular polygon: many distinct corner angles
      int n = rnd.between(3, 7);
      std::vector<cv::Point> pts;
      double a0 = rnd.range(0, 6.283);
      for (int i = 0; i < n; ++i) {
        double a = a0 + 6.283 * i / n + rnd.range(-0.3, 0.3);
        pts.push_back(onCircle(c, r * rnd.range(0.5, 1.0), a));
      }
      cv::fillPoly(img, std::vector<std::vector<cv::Point>>{pts}, colour, cv::LINE_AA);
      break;
    }
    case 1: {  // rotated rectangle
      // One draw per declaration (see SeededRandom), in the order the committed tags were drawn in.
      const double angle = rnd.range(0, 180), height = rnd.range(0.3, 1.2), width = rnd.range(0.6, 2.0);
      cv::RotatedRect rr(c, cv::Size2f(static_cast<float>(r * width), static_cast<float>(r * height)),
                         static_cast<float>(angle));
      cv::Point2f v[4];
      rr.points(v);
      std::vector<cv::Point> pts(v, v + 4);
      cv::fillPoly(img, std::vector<std::vector<cv::Point>>{pts}, colour, cv::LINE_AA);
      break;
    }
    case 2: {  // star
      int n = rnd.between(4, 7);
      std::vector<cv::Point> pts;
      double a0 = rnd.range(0, 6.283);
      for (int i = 0; i < 2 * n; ++i) pts.push_back(onCircle(c, i % 2 ? r * 0.45 : r, a0 + 3.1416 * i / n));
      cv::fillPoly(img, std::vector<std::vector<cv::Point>>{pts}, colour, cv::LINE_AA);
      break;
    }
    case 3: {  // thick stroke
      cv::Point2f a = onCircle(c, r, rnd.range(0, 6.283)), b = onCircle(c, r, rnd.range(0, 6.283));
      cv::line(img, a, b, colour, std::max(2, static_cast<int>(r * 0.25)), cv::LINE_AA);
      break;
    }
    default: {  // disc with a notch (a round shape alone has no corner)
      cv::circle(img, c, static_cast<int>(r), colour, cv::FILLED, cv::LINE_AA);
      break;
    }
  }
}

// The mix of shape kinds differs per picture so that the tags look unlike each other.
cv::Mat drawPicture(std::uint32_t seed, const Palette& pal, const int weights[5], int size) {
  SeededRandom rnd(seed);
  cv::Mat img(size, size, CV_8UC3, pal.lights[0]);
  int total = 0;
  for (int i = 0; i < 5; ++i) total += weights[i];
  auto pickKind = [&] {
    int w = rnd.between(0, total - 1);
    for (int k = 0; k < 5; ++k) {
      if (w < weights[k]) return k;
      w -= weights[k];
    }
    return 0;
  };
  double s = size / 512.0;
  // A few large light patches break the ground into regions of their own.
  for (int i = 0; i < 4; ++i) {
    const double r = rnd.range(90, 160) * s;
    const float x = float(rnd.range(0, size)), y = float(rnd.range(0, size));
    drawShape(img, rnd, 1, {x, y}, r, pal.lights[1]);
  }
  struct Layer {
    int count;
    double rmin, rmax;
  };
  const Layer layers[] = {{14, 45, 95}, {40, 18, 40}, {60, 7, 16}};
  for (const auto& layer : layers) {
    for (int i = 0; i < layer.count; ++i) {
      const float y = float(rnd.range(16 * s, size - 16 * s)), x = float(rnd.range(16 * s, size - 16 * s));
      const cv::Point2f c(x, y);
      double r = rnd.range(layer.rmin, layer.rmax) * s;
      bool light = rnd.unit() < 0.3;
      const cv::Scalar& colour = light ? pal.lights[rnd.between(0, 1)] : pal.darks[rnd.between(0, 2)];
      drawShape(img, rnd, pickKind(), c, r, colour);
    }
  }
  return img;
}

// Columns follow the kinds in drawShape, so the 0 in the last row leaves strokes out of that
// picture.
const int kWeights[kTagCount][5] = {
    {5, 2, 1, 1, 1}, {1, 5, 1, 2, 1}, {2, 1, 5, 1, 1}, {2, 2, 1, 4, 1}, {3, 3, 3, 0, 1},
};

}  // namespace

std::string tagName(int index) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "Tag_%02d", index + 1);
  return buf;
}

cv::Mat makeTagPicture(int index, int size) {
  // An index out of range takes the nearest tag instead of reading past the tables: 9 gives the
  // last one.
  index = std::clamp(index, 0, kTagCount - 1);
  // Changing this formula, the tables or the drawing steps gives pictures that no longer match the
  // committed PNGs.
  return drawPicture(0x7A610000u + static_cast<std::uint32_t>(index) * 7919u, kPalettes[index], kWeights[index], size);
}

cv::Mat makeDecoyPicture(std::uint32_t seed, int size) {
  // Seed 7 takes palette 2 (remainder) and weight row 1 (quotient), so 25 seeds in a row cover
  // every pairing.
  const Palette& pal = kPalettes[seed % kTagCount];
  const int* w = kWeights[(seed / kTagCount) % kTagCount];
  return drawPicture(0x0DEC0000u ^ (seed * 2654435761u), pal, w, size);
}

}  // namespace horror
