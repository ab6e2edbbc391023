/*
 * Makes one random camera frame per call, together with the truth about it. A frame with a code
 * starts as a text, which is encoded, checked by reading it back, set in perspective on a
 * background, covered where the style asks for it and then degraded to grey. A candidate that
 * cannot be encoded or whose covering misses its aim is dropped, and the next one starts from a
 * new text. Frames without a code share the background and the degrading. All draws come from one
 * random sequence, so a draw added, removed or moved changes every later frame of the same seed.
 */
#include "QrTestSet.h"

#define ZX_USE_UTF8
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <cmath>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "platform/backends/opencv/QrLayout.h"
#include "platform/backends/opencv/QrScanner.h"
#include "platform/backends/opencv/TagArt.h"

namespace horror {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Modules of `text` (n x n, 0 dark, 255 light) from OpenCV's encoder or zxing-cpp's,
// checked by reading a clean drawing back; `level` becomes the level the code carries.
cv::Mat encode(const std::string& text, int wanted, bool zxingWriter, char& level) {
  // An empty grid is the answer to each failure, and code() then tries another text. For
  // zxing-cpp, `wanted` 0 to 3 becomes 1, 3, 5 or 7, so each wanted level falls in a different
  // pair.
  cv::Mat bits;
  if (zxingWriter) {
    try {
      // zxing-cpp numbers its levels 0 to 8, two to each of L, M, Q, H.
      auto m = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                   .setEncoding(ZXing::CharacterSet::UTF8)
                   .setEccLevel(2 * wanted + 1)
                   .setMargin(0)
                   .encode(text, 0, 0);
      bits.create(m.height(), m.width(), CV_8U);
      for (int y = 0; y < m.height(); ++y)
        for (int x = 0; x < m.width(); ++x) bits.at<uchar>(y, x) = m.get(x, y) ? 0 : 255;
    } catch (const std::exception&) {
      return {};
    }
  } else {
    // The picture is taken as one pixel a module with no border, because its columns are counted
    // as modules below.
    cv::Mat bgr = makeQrPicture(text, wanted, 1, 0);
    if (bgr.empty()) return {};
    cv::cvtColor(bgr, bits, cv::COLOR_BGR2GRAY);
  }
  // A code of version v is 17 + 4v modules wide: 21 for version 1, 57 for version 10. Grids beyond
  // the largest version of QrLayout are refused.
  if (bits.empty() || bits.cols != bits.rows || bits.cols > 17 + 4 * QrLayout::kMaxVersion) return {};
  cv::Mat framed, big;
  // The reader needs the light quiet zone, four modules wide, around the grid.
  cv::copyMakeBorder(bits, framed, 4, 4, 4, 4, cv::BORDER_CONSTANT, cv::Scalar(255));
  cv::resize(framed, big, cv::Size(), 4, 4, cv::INTER_NEAREST);
  // The pure mode is meant for a drawing like this one, upright and with nothing else in it.
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode).setIsPure(true);
  auto r = ZXing::ReadBarcode({big.data, big.cols, big.rows, ZXing::ImageFormat::Lum, static_cast<int>(big.step)},
                              hints);
  // The level is taken from the reading and not from `wanted`, so the sample is labelled with what
  // the code really carries.
  if (!r.isValid() || r.text() != text || r.ecLevel().empty()) return {};
  level = r.ecLevel()[0];
  return bits;
}

// Module grid `bits` with its quiet zone, `pixels` a module, as a BGR picture.
cv::Mat picture(const cv::Mat& bits, int pixels) {
  // The border is added before enlarging, so its 4 pixels grow to 4 modules: 21 modules at 6
  // pixels become (21 + 8) × 6 = 174 pixels.
  cv::Mat framed, big, bgr;
  cv::copyMakeBorder(bits, framed, 4, 4, 4, 4, cv::BORDER_CONSTANT, cv::Scalar(255));
  cv::resize(framed, big, cv::Size(), pixels, pixels, cv::INTER_NEAREST);
  cv::cvtColor(big, bgr, cv::COLOR_GRAY2BGR);
  return bgr;
}

// Random view conditions for a picture `side` modules across (quiet zone included) at
// about `modulePixels` a module, placed wholly in the frame.
ViewConditions place(const SyntheticView& view, SeededRandom& rnd, double sideModules, double modulePixels) {
  ViewConditions c;
  // The share of the frame's height that the picture takes: 29 modules at 5 pixels are 145 of 480,
  // about 0.30.
  c.scale = std::min(0.95, modulePixels * sideModules / view.size().height);
  c.tiltDeg = rnd.range(0, 50);
  c.tiltAxisDeg = rnd.range(0, 180);
  c.rollDeg = rnd.range(0, 360);
  // The outline is first measured in the middle of the frame, since tilt and roll decide how much
  // room is left to move it.
  c.centreX = c.centreY = 0.5;
  auto q = view.projectCorners(c);
  cv::Rect2f box = cv::boundingRect(q);
  // The 4 leaves 2 pixels at each side. A box 200 wide in a 640 frame has 436 free, so its centre
  // falls between 102 and 538. A box too large for the frame has no freedom instead of a negative
  // range.
  double freeX = std::max(0.0, view.size().width - box.width - 4.0);
  double freeY = std::max(0.0, view.size().height - box.height - 4.0);
  c.centreX = (2 + box.width / 2 + rnd.range(0, freeX)) / view.size().width;
  c.centreY = (2 + box.height / 2 + rnd.range(0, freeY)) / view.size().height;
  return c;
}

// Takes a point in modules to a point in frame pixels when H is a sample's `truth`.
cv::Point2d apply(const cv::Mat& H, cv::Point2d p) {
  std::vector<cv::Point2d> in{p}, out;
  cv::perspectiveTransform(in, out, H);
  return out[0];
}

// A filled polygon of the module square (x0, y0)-(x1, y1) under H.
cv::Mat squareMask(cv::Size size, const cv::Mat& H, double x0, double y0, double x1, double y1) {
  // The corners go round the square in order, as fillConvexPoly needs them.
  std::vector<cv::Point> poly;
  for (cv::Point2d p : {cv::Point2d(x0, y0), cv::Point2d(x1, y0), cv::Point2d(x1, y1), cv::Point2d(x0, y1)})
    poly.emplace_back(apply(H, p));
  cv::Mat m = cv::Mat::zeros(size, CV_8U);
  cv::fillConvexPoly(m, poly, cv::Scalar(255));
  return m;
}

// The share of `of` that `part` hides, so the order of the arguments matters; an empty `of` gives
// 0.
double share(const cv::Mat& part, const cv::Mat& of) {
  const double whole = cv::countNonZero(of);
  cv::Mat both;
  cv::bitwise_and(part, of, both);
  return whole > 0 ? cv::countNonZero(both) / whole : 0;
}

// Kept as a shape rather than a mask, so that the same blob can be drawn again at another size.
struct Blob {
  cv::Point2d centre;
  double radius;
  std::vector<double> shape;  // radius factor per vertex, evenly spread angles
  double turn;
};

// `grow` scales the radii about the blob's own centre; the centre stays where it is.
std::vector<cv::Point> outline(const Blob& b, double grow) {
  std::vector<cv::Point> pts;
  for (size_t k = 0; k < b.shape.size(); ++k) {
    double a = b.turn + 2 * kPi * static_cast<double>(k) / static_cast<double>(b.shape.size());
    double r = b.radius * grow * b.shape[k];
    pts.emplace_back(cv::Point2d(b.centre.x + r * std::cos(a), b.centre.y + r * std::sin(a)));
  }
  return pts;
}

// The turn is drawn first, in the initializer, then the vertex count, the stretch and one factor
// per vertex.
Blob randomBlob(SeededRandom& rnd, cv::Point2d centre, double radius) {
  Blob b{centre, radius, {}, rnd.range(0, 2 * kPi)};
  const int vertices = rnd.between(5, 10);
  const double stretch = rnd.range(0.45, 1.0);  // elongated leaves and fingers as well as round blobs
  for (int k = 0; k < vertices; ++k) {
    double a = 2 * kPi * k / vertices;
    // The radius of an ellipse with half axes 1 and `stretch` at angle a: with 0.5 it is 1 at 0°
    // and 0.5 at 90°. The factor on the next line then roughens it.
    double ellipse = stretch / std::sqrt(std::pow(stretch * std::cos(a), 2) + std::pow(std::sin(a), 2));
    b.shape.push_back(ellipse * rnd.range(0.7, 1.3));
  }
  return b;
}

// One mask for all blobs, so an area where two overlap is counted once.
cv::Mat blobsMask(cv::Size size, const std::vector<Blob>& blobs, double grow) {
  cv::Mat m = cv::Mat::zeros(size, CV_8U);
  for (const Blob& b : blobs) cv::fillPoly(m, std::vector<std::vector<cv::Point>>{outline(b, grow)}, cv::Scalar(255));
  return m;
}

// payload() draws an index from 0 to 19, so that range must follow the number of words here.
const char* const kHangul[] = {"미션", "통과", "유령", "학교", "복도", "교실", "비밀", "열쇠", "정답", "단서",
                               "다음", "장소", "무서운", "이야기", "시작", "끝", "탈출", "문", "방", "계단"};

}  // namespace

std::string QrTestSet::payload() {
  auto alnum = [&](int n, const char* set) {
    std::string s;
    // Counts bytes, which are characters here because the sets passed in are ASCII.
    const int len = static_cast<int>(std::char_traits<char>::length(set));
    for (int i = 0; i < n; ++i) s += set[rnd_.between(0, len - 1)];
    return s;
  };
  // Both 4 and 5 lead to the Korean text, which so gets two of the six outcomes.
  switch (rnd_.between(0, 5)) {
    case 0:
      return tagName(rnd_.between(0, kTagCount - 1));
    case 1:  // a course's secret code
      return alnum(rnd_.between(4, 10), "abcdefghijklmnopqrstuvwxyz0123456789");
    case 2:
      return "https://horror.example/c/" + alnum(rnd_.between(4, 30), "abcdefghijklmnopqrstuvwxyz0123456789-_");
    case 3:
      return alnum(rnd_.between(8, 90), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .,:;!?-+*/()'");
    default: {  // Korean, sometimes with digits
      std::string s;
      const int words = rnd_.between(1, 8);
      for (int i = 0; i < words; ++i) {
        if (i) s += ' ';
        s += kHangul[rnd_.between(0, 19)];
        if (rnd_.unit() < 0.2) s += std::to_string(rnd_.between(1, 5));
      }
      return s;
    }
  }
}

// The order follows a camera: light, then blur, then noise, then compression. Noise added before
// the blur would be smoothed away. The work is done in floating point, so values are rounded and
// cut to 0..255 once, at the end of the noise step.
void QrTestSet::degrade(cv::Mat& bgr, QrSample& s) {
  cv::Mat f;
  bgr.convertTo(f, CV_32FC3, rnd_.range(0.35, 1.0));
  // Uneven light: a lamp to one side.
  {
    const double angle = rnd_.range(0, 2 * kPi), low = rnd_.range(0.5, 1.0);
    cv::Mat gain(f.size(), CV_32F);
    for (int y = 0; y < f.rows; ++y)
      for (int x = 0; x < f.cols; ++x) {
        // Runs from one side to the other along `angle`, with 0.5 in the middle. At angle 0 and
        // `low` 0.6 the gain is 0.6 at the left edge, 0.8 in the middle and nearly 1 at the right.
        // On a diagonal t can leave 0..1, hence the clamp.
        double t = 0.5 + ((x - f.cols / 2.0) * std::cos(angle) + (y - f.rows / 2.0) * std::sin(angle)) / f.cols;
        gain.at<float>(y, x) = static_cast<float>(low + (1 - low) * std::clamp(t, 0.0, 1.0));
      }
    cv::Mat gains;
    cv::merge(std::vector<cv::Mat>{gain, gain, gain}, gains);
    cv::multiply(f, gains, f);
  }
  if (rnd_.unit() >= 0.3) cv::GaussianBlur(f, f, cv::Size(0, 0), rnd_.range(0.3, 1.5));
  if (rnd_.unit() < 0.3) {  // a moving hand
    s.motionBlur = rnd_.range(3, 9);
    // Setting the lowest bit makes the kernel odd, so it has a middle pixel: 4.2 gives 5, 5.3
    // gives 6 and then 7.
    const int k = static_cast<int>(std::ceil(s.motionBlur)) | 1;
    cv::Mat kernel = cv::Mat::zeros(k, k, CV_32F);
    // Half a turn covers all streaks, as the line runs both ways from the middle.
    const double a = rnd_.range(0, kPi);
    cv::Point2d d(std::cos(a) * s.motionBlur / 2, std::sin(a) * s.motionBlur / 2), c(k / 2.0, k / 2.0);
    cv::line(kernel, cv::Point(c - d), cv::Point(c + d), cv::Scalar(1), 1, cv::LINE_AA);
    // With a sum of 1 the streak spreads the light without changing the brightness.
    kernel /= cv::sum(kernel)[0];
    cv::filter2D(f, f, -1, kernel);
  }
  const double noise = rnd_.range(0, 8);
  cv::Mat n(f.size(), CV_32F);
  for (int y = 0; y < n.rows; ++y)
    for (int x = 0; x < n.cols; ++x) n.at<float>(y, x) = static_cast<float>(rnd_.normal() * noise);
  cv::Mat ns;
  // The same noise goes to all three channels, so it is grey grain and not coloured specks.
  cv::merge(std::vector<cv::Mat>{n, n, n}, ns);
  f += ns;
  f.convertTo(bgr, CV_8UC3);
  if (rnd_.unit() < 0.5) {
    std::vector<uchar> jpeg;
    cv::imencode(".jpg", bgr, jpeg, {cv::IMWRITE_JPEG_QUALITY, rnd_.between(40, 90)});
    bgr = cv::imdecode(jpeg, cv::IMREAD_COLOR);
  }
  cv::cvtColor(bgr, s.gray, cv::COLOR_BGR2GRAY);
}

// `lo` and `hi` matter for the edge patch and the blobs only. Each try begins with a new sample,
// so nothing of a dropped one remains.
QrSample QrTestSet::code(Occlusion style, double lo, double hi) {
  for (;;) {
    QrSample s;
    s.kind = "code";
    s.text = payload();
    // One draw per declaration (see SeededRandom), in the order the set was first made in.
    const bool zxingWriter = rnd_.unit() < 0.5;
    const int wanted = rnd_.between(0, 3);
    cv::Mat bits = encode(s.text, wanted, zxingWriter, s.level);
    if (bits.empty()) continue;
    s.modules = bits.cols;
    const double side = s.modules + 8;
    // At most 10 pixels, or less where 95 % of the frame's height would be passed: for 57 modules
    // the side is 65, and 0.95 × 480 / 65 is about 7.0.
    s.modulePixels = rnd_.range(2, std::min(10.0, 0.95 * view_.size().height / side));
    ViewConditions c = place(view_, rnd_, side, s.modulePixels);
    if (style == Occlusion::EdgePatch) c.occlusion = rnd_.range(lo, hi);
    // Drawn about one and a half times finer than it will be seen, and at least 4 pixels a module:
    // 5.2 gives 7.8 and so 8.
    const cv::Mat pic = picture(bits, std::max(4, static_cast<int>(std::ceil(s.modulePixels * 1.5))));
    RenderedView v = view_.render(pic, view_.background(rnd_), c, rnd_);
    const float n = static_cast<float>(s.modules);
    // Maps modules to frame pixels with (0, 0) at the code's own corner. The rendered outline
    // includes the quiet zone, which is why its corners are at -4 and n + 4.
    s.truth = cv::getPerspectiveTransform(std::vector<cv::Point2f>{{-4, -4}, {n + 4, -4}, {n + 4, n + 4}, {-4, n + 4}},
                                          v.corners);
    // Tilt shrinks the code, so the size asked for gives way to the average in the frame: an
    // outline of 21025 square pixels with a side of 29 gives 145 / 29 = 5.
    s.modulePixels = std::sqrt(std::abs(cv::contourArea(v.corners))) / side;  // as seen
    const cv::Size size = v.frame.size();
    const cv::Mat codeArea = squareMask(size, s.truth, 0, 0, n, n);
    // The finders are 7 modules square and sit at three corners; the bottom right has none.
    const cv::Mat finders[3] = {squareMask(size, s.truth, 0, 0, 7, 7), squareMask(size, s.truth, n - 7, 0, n, 7),
                                squareMask(size, s.truth, 0, n - 7, 7, n)};
    if (style == Occlusion::EdgePatch) s.covered = c.occlusion;
    if (style == Occlusion::Blobs || style == Occlusion::FinderBlob) {
      std::vector<Blob> blobs;
      const double codePixels = cv::countNonZero(codeArea);
      if (style == Occlusion::FinderBlob) {
        // A finder's middle is 3.5 modules from the edges. The blob's centre strays up to 1.5
        // modules from it in each direction.
        const double at[3][2] = {{3.5, 3.5}, {n - 3.5, 3.5}, {3.5, n - 3.5}};
        const int which = rnd_.between(0, 2);
        cv::Point2d centre = apply(s.truth, {at[which][0] + rnd_.range(-1.5, 1.5), at[which][1] + rnd_.range(-1.5, 1.5)});
        blobs.push_back(randomBlob(rnd_, centre, s.modulePixels * rnd_.range(4.5, 7)));
      } else {
        const double target = rnd_.range(lo, hi);
        const int count = rnd_.between(1, 3);
        for (int k = 0; k < count; ++k) {
          cv::Point2d centre = apply(s.truth, {rnd_.range(-2, n + 2), rnd_.range(-2, n + 2)});
          // The radius at which `count` circles together have the wanted area. For 0.1 of 10000
          // pixels and two blobs, each gets 500 pixels and a radius of about 12.6.
          blobs.push_back(randomBlob(rnd_, centre, std::sqrt(target * codePixels / count / kPi)));
        }
      }
      // Grow or shrink the blobs together until they cover a share in the band.
      double grow = 1;
      // The finder blob has no band to meet, so the loop below does not run for it.
      bool inBand = style == Occlusion::FinderBlob;
      for (int round = 0; round < 12 && !inBand; ++round) {
        // Overlaps, parts beyond the code and rough outlines make the real share differ from the
        // target, so it is measured. Area grows with the square of the size, hence the root: in a
        // band of 0.12 to 0.25, a share of 0.04625 is a quarter of the middle 0.185, and the blobs
        // double. The floor of 1e-3 avoids dividing by zero when nothing is covered.
        const double got = share(blobsMask(size, blobs, grow), codeArea);
        if (got >= lo && got < hi) inBand = true;
        else grow *= std::clamp(std::sqrt((lo + hi) / 2 / std::max(got, 1e-3)), 0.5, 2.0);
      }
      if (!inBand) continue;
      const cv::Mat mask = blobsMask(size, blobs, grow);
      s.covered = share(mask, codeArea);
      // A finder counts as covered when more than half of it is hidden, and one such finder is
      // enough.
      for (const cv::Mat& f : finders) s.finderCovered = s.finderCovered || share(mask, f) > 0.5;
      if (style == Occlusion::FinderBlob && !s.finderCovered) continue;
      for (const Blob& b : blobs) {
        // Colours are drawn only once the candidate is accepted. The painting comes before
        // degrade(), so the blobs get the same light, blur and noise as the code.
        const auto colour = rnd_.triple(20, 235);
        cv::fillPoly(v.frame, std::vector<std::vector<cv::Point>>{outline(b, grow)},
                     cv::Scalar(colour[0], colour[1], colour[2]), cv::LINE_AA);
      }
    }
    degrade(v.frame, s);
    return s;
  }
}

// Fills the kind and the grey picture but gives no text or truth. The background is drawn first
// for each kind, and for kind 0 it is the whole frame.
QrSample QrTestSet::empty(int kind) {
  QrSample s;
  static const char* const kinds[] = {"background", "text", "texture", "fake code"};
  s.kind = kinds[std::clamp(kind, 0, 3)];
  cv::Mat frame = view_.background(rnd_);
  if (kind >= 1) {
    cv::Mat pic;
    if (kind == 1) {  // a printed page
      pic = cv::Mat(480, 400, CV_8UC3, cv::Scalar(245, 245, 245));
      // With 14 lines the last baseline is at 30 + 13 × 32 = 446, still on the page of 480.
      const int lines = rnd_.between(4, 14);
      for (int i = 0; i < lines; ++i) {
        const int thickness = rnd_.between(1, 2);
        const double scale = rnd_.range(0.5, 1.1);
        const int font = rnd_.between(0, 4);
        cv::putText(pic, payload(), cv::Point(10, 30 + i * 32), font, scale, cv::Scalar(20, 20, 20), thickness,
                    cv::LINE_AA);
      }
    } else {  // random modules; a fake code also has the finders, timing and alignment of a real one
      const int version = rnd_.between(1, QrLayout::kMaxVersion);
      const QrLayout layout(version);
      cv::Mat bits(layout.modules(), layout.modules(), CV_8U);
      for (int y = 0; y < bits.rows; ++y)
        for (int x = 0; x < bits.cols; ++x) bits.at<uchar>(y, x) = rnd_.unit() < 0.5 ? 0 : 255;
      // Painted over the random modules, so the fixed patterns are those of a real code while the
      // rest stays random.
      if (kind == 3) layout.paint(bits);
      pic = picture(bits, 6);
    }
    // Undoes the 6 pixels a module of picture(), quiet zone included. The page goes through the
    // same formula: 480 / 6 = 80 modules, so at most 0.95 × 480 / 80 = 5.7 pixels each.
    const double side = std::max(pic.cols, pic.rows) / 6.0;
    ViewConditions c = place(view_, rnd_, side, rnd_.range(2, std::min(10.0, 0.95 * 480 / side)));
    frame = view_.render(pic, frame, c, rnd_).frame;
  }
  degrade(frame, s);
  return s;
}

}  // namespace horror
