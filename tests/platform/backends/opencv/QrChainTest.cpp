// The QR chain's budget, its grid redraw of larger versions, the finder search on cut
// rings, and the fixed patterns every code carries.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <string>

#define ZX_USE_UTF8
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include "platform/backends/opencv/QrGridReader.h"
#include "platform/backends/opencv/QrLayout.h"
#include "platform/backends/opencv/QrScanner.h"
#include "platform/backends/opencv/SyntheticView.h"

namespace horror {
namespace {

// The modules of `text` at `level` (0 L to 3 H), n x n, 0 dark and 255 light, from
// zxing-cpp's encoder (which takes the smallest version that holds the text).
cv::Mat codeBits(const std::string& text, int level) {
  auto m = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
               .setEncoding(ZXing::CharacterSet::UTF8)
               .setEccLevel(2 * level + 1)
               .setMargin(0)
               .encode(text, 0, 0);
  cv::Mat bits(m.height(), m.width(), CV_8U);
  for (int y = 0; y < m.height(); ++y)
    for (int x = 0; x < m.width(); ++x) bits.at<uchar>(y, x) = m.get(x, y) ? 0 : 255;
  return bits;
}

// A text that makes a code of `version` at `level`.
std::string textOf(int version, int level) {
  std::string t = "h";
  while (codeBits(t, level).cols < 17 + 4 * version) t += static_cast<char>('a' + t.size() % 26);
  return t;
}

// `bits` with the four-module quiet zone, `module` pixels a module, BGR.
cv::Mat picture(const cv::Mat& bits, int module) {
  cv::Mat framed, big, bgr;
  cv::copyMakeBorder(bits, framed, 4, 4, 4, 4, cv::BORDER_CONSTANT, cv::Scalar(255));
  cv::resize(framed, big, cv::Size(), module, module, cv::INTER_NEAREST);
  cv::cvtColor(big, bgr, cv::COLOR_GRAY2BGR);
  return bgr;
}

// `pic` (a code drawn with its quiet zone, `module` pixels a module) with its finder at
// `corner` (0 top left, 1 top right, 2 bottom left) painted over (a square of `covered`
// modules from the code's corner, its separator included), seen in a view tilted by
// `tilt`, blurred by `blur`, `scale` of the frame's height.
cv::Mat coveredView(cv::Mat pic, int modules, int module, int corner, unsigned seed, double tilt = 12,
                    int covered = 9, double blur = 0, double scale = 0.85) {
  const int q = kQrQuietModules * module, s = covered * module;
  const cv::Point at[] = {{q - module, q - module}, {q + (modules + 1 - covered) * module, q - module},
                          {q - module, q + (modules + 1 - covered) * module}};
  cv::rectangle(pic, cv::Rect(at[corner], cv::Size(s, s)), cv::Scalar(60, 80, 120), cv::FILLED);
  SyntheticView view;
  SeededRandom rnd(seed);
  ViewConditions c;
  c.scale = scale, c.tiltDeg = tilt, c.rollDeg = 20, c.noiseSigma = 2, c.blurSigma = blur;
  cv::Mat gray;
  cv::cvtColor(view.render(pic, view.background(rnd), c, rnd).frame, gray, cv::COLOR_BGR2GRAY);
  return gray;
}

TEST(QrChain, AFrameOutOfBudgetEndsAsNoCode) {
  const cv::Mat frame = coveredView(makeQrPicture("Tag_03", 3, 12, 4), 21, 12, 0, 3);
  QrScanner qr;
  ASSERT_TRUE(qr.zxingOnly(frame).empty());  // only the redraw reads it
  qr.setBudget(1e-6);
  EXPECT_TRUE(qr.decode(frame).empty());
  EXPECT_TRUE(qr.ranOut());
  qr.setBudget(0);
  EXPECT_EQ(qr.decode(frame), std::vector<std::string>{"Tag_03"});
  EXPECT_FALSE(qr.ranOut());
}

TEST(QrChain, TheNewestFrameWaitingForTheWorkerIsDecoded) {
  // However the worker keeps up, the last frame handed to it is never skipped.
  SyntheticView view;
  SeededRandom rnd(8);
  ViewConditions c;
  c.scale = 0.6;
  const cv::Mat bg = view.background(rnd);
  const cv::Mat first = view.render(makeQrPicture("Tag_01"), bg, c, rnd).frame;
  const cv::Mat last = view.render(makeQrPicture("Tag_05"), bg, c, rnd).frame;
  QrScanner qr;
  qr.setBackground(true);
  qr.setScanning(true);
  for (int i = 0; i < 20; ++i) qr.process(first);
  qr.process(last);
  qr.finish();
  EXPECT_TRUE(qr.sees("Tag_05"));
  qr.setBackground(false);
}

TEST(QrChain, RedrawsCodesOfLargerVersionsWithAFinderCovered) {
  QrScanner qr;
  qr.setBudget(0);
  struct Case {
    int version, level, corner;
  };
  for (const Case& k : {Case{5, 1, 0}, Case{7, 0, 1}, Case{8, 2, 2}, Case{10, 1, 1}}) {
    const std::string text = textOf(k.version, k.level);
    const cv::Mat bits = codeBits(text, k.level);
    const int modules = 17 + 4 * k.version;
    ASSERT_EQ(bits.cols, modules) << "version " << k.version;
    const int module = 420 / (modules + 8);
    const cv::Mat frame = coveredView(picture(bits, module), modules, module, k.corner, k.version);
    EXPECT_TRUE(qr.zxingOnly(frame).empty()) << "version " << k.version;
    EXPECT_EQ(qr.decode(frame), std::vector<std::string>{text}) << "version " << k.version;
  }
}

TEST(QrChain, RedrawsASoftTiltedCodeWhoseCoveredFinderTakesItsNeighboursWith) {
  // Two finders place the far side of a small code poorly under perspective, and a
  // cover reaching past the finder into the data leaves error correction little to
  // spare: the grid has to sit on the modules, which blur makes hard to match.
  QrScanner qr;
  qr.setBudget(0);
  struct Case {
    double tilt;
    int covered;  // modules from the code's corner
    double blur, scale;
    int corner;
  };
  for (const Case& k : {Case{25, 11, 1.0, 0.45, 1}, Case{25, 11, 1.8, 0.3, 1}, Case{40, 10, 1.0, 0.3, 1},
                        Case{40, 10, 1.8, 0.3, 2}, Case{40, 11, 1.8, 0.45, 1}}) {
    const cv::Mat frame =
        coveredView(makeQrPicture("Tag_04", 3, 10, 4), 21, 10, k.corner, 31, k.tilt, k.covered, k.blur, k.scale);
    EXPECT_TRUE(qr.zxingOnly(frame).empty()) << "tilt " << k.tilt;
    EXPECT_EQ(qr.decode(frame), std::vector<std::string>{"Tag_04"})
        << "tilt " << k.tilt << ", " << k.covered << " modules covered, blur " << k.blur << ", scale " << k.scale;
  }
}

TEST(QrChain, FinderSearchKeepsRingsCutByALightBlobOrTheFrameEdge) {
  const int module = 10;
  cv::Mat pic = makeQrPicture("Tag_02", 3, module, 4), gray;
  cv::cvtColor(pic, gray, cv::COLOR_BGR2GRAY);
  const int q = 4 * module;
  // A light blob over the top-left finder's top edge cuts both its rings open.
  cv::Mat blob = gray.clone();
  cv::ellipse(blob, cv::Point(q + 3 * module, q), cv::Size(2 * module, module + 3), 0, 0, 360, cv::Scalar(230), cv::FILLED);
  // The frame's edge through the outer rings of the two top finders.
  const cv::Mat cut = gray(cv::Rect(0, q + module / 2, gray.cols, gray.rows - q - module / 2)).clone();
  QrGridReader grid;
  EXPECT_EQ(grid.finders(gray).size(), 3u);
  EXPECT_EQ(grid.finders(blob).size(), 3u);
  EXPECT_EQ(grid.finders(cut).size(), 3u);
  // A frame without any finder crossing is done before tracing a single outline.
  EXPECT_TRUE(grid.finders(cv::Mat(480, 640, CV_8U, cv::Scalar(128))).empty());
}

TEST(QrLayout, FixedModulesAgreeWithAnEncoderAtEveryVersion) {
  for (int version = 1; version <= QrLayout::kMaxVersion; ++version) {
    const cv::Mat bits = codeBits(textOf(version, 1), 1);
    ASSERT_EQ(bits.cols, 17 + 4 * version) << "version " << version;
    const QrLayout layout(version);
    int wrong = 0;
    for (const auto& m : layout.fixedModules()) wrong += (bits.at<uchar>(m.at) < 128) != (m.value == 0);
    EXPECT_EQ(wrong, 0) << "version " << version;
    // Both copies of the format information are a valid word.
    for (int copy = 0; copy < 2; ++copy) {
      unsigned word = 0;
      for (cv::Point p : layout.formatPlaces(copy)) word = word << 1 | (bits.at<uchar>(p) < 128 ? 1u : 0u);
      EXPECT_EQ(QrLayout::formatDistance(word), 0) << "version " << version << " copy " << copy;
      EXPECT_GE(QrLayout::formatDistance(word ^ 0x5u), 2);
    }
  }
  EXPECT_EQ(QrLayout::versionBits(7), 0x07C94u);  // the standard's table
  EXPECT_EQ(QrLayout::versionBits(10), 0x0A4D3u);
}

TEST(QrChain, NonAsciiTextsAreReadRightOrNotAtAll) {
  QrScanner qr;
  for (const std::string text : {"미션 통과", "유령 학교 복도 3", "비밀 열쇠", "café déjà vu", "Grüße 2층 교실"}) {
    for (int level = 0; level < 4; ++level) {
      cv::Mat bgr = makeQrPicture(text, level, 6, 4), gray;
      cv::cvtColor(bgr, gray, cv::COLOR_BGR2GRAY);
      for (const auto& t : qr.zbarOnly(gray)) EXPECT_EQ(t, text) << "zbar, level " << level;
      EXPECT_EQ(qr.decode(gray), std::vector<std::string>{text}) << "level " << level;
    }
  }
}

}  // namespace
}  // namespace horror
