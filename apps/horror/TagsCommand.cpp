// horror tags make  [--out DIR]                     the tag pictures (PNG, 512 px), as committed
// horror tags print [--out DIR] [--width-mm W] [--qr] printable pages: A4 portrait at 300 dpi,
//                                                   one tag per page, W mm wide (default 150)
#include "TagsCommand.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/backends/opencv/QrScanner.h"
#include "platform/backends/opencv/TagArt.h"

namespace horror {

namespace {

constexpr double kDpi = 300;
constexpr int kPageW = 2480, kPageH = 3508;  // A4 at 300 dpi

// An inch is 25.4 mm, and adding 0.5 before the cast rounds to the nearest pixel: 150 mm is
// 1771.65, which gives 1772.
int mmToPx(double mm) { return static_cast<int>(mm / 25.4 * kDpi + 0.5); }

// One page: the picture centred, a thin cut line around it, the caption below.
cv::Mat page(const cv::Mat& picture, double widthMm, const std::string& caption) {
  cv::Mat sheet(kPageH, kPageW, CV_8UC3, cv::Scalar(255, 255, 255));
  // Capped to leave 10 mm (118 px) on either side: 2480 - 236 = 2244 px, which is just what the
  // widest accepted tag, 190 mm, needs.
  int side = std::min(mmToPx(widthMm), kPageW - 2 * mmToPx(10));
  cv::Mat scaled;
  // Averages pixels when shrinking; when enlarging it repeats them, so the edges of the pattern
  // stay sharp instead of blurring. A 1024 px picture printed at 150 mm is enlarged to 1772 px.
  cv::resize(picture, scaled, cv::Size(side, side), 0, 0, picture.cols > side ? cv::INTER_AREA : cv::INTER_NEAREST);
  int x = (kPageW - side) / 2, y = mmToPx(30);
  scaled.copyTo(sheet(cv::Rect(x, y, side, side)));
  int gap = mmToPx(5);
  // The line sits 5 mm (59 px) outside the picture, so it never touches the pattern; at the widest
  // tag it is still 59 px from the sheet's edge.
  cv::rectangle(sheet, cv::Rect(x - gap, y - gap, side + 2 * gap, side + 2 * gap), cv::Scalar(160, 160, 160), 2);
  std::string text = caption + "  (" + std::to_string(static_cast<int>(widthMm)) + " mm wide at 300 dpi, A4)";
  // The point is the left end of the text's baseline, so the 12 mm below the cut line must also
  // hold the height of the letters.
  cv::putText(sheet, text, cv::Point(x, y + side + gap + mmToPx(12)), cv::FONT_HERSHEY_SIMPLEX, 2.0,
              cv::Scalar(0, 0, 0), 4, cv::LINE_AA);
  return sheet;
}

// Lists each written file on stdout and returns false on failure, which the callers turn into exit
// status 1, leaving the remaining pictures undrawn.
bool write(const std::filesystem::path& file, const cv::Mat& img) {
  if (!cv::imwrite(file.string(), img)) {
    std::cerr << file.string() << ": cannot be written\n";
    return false;
  }
  std::cout << file.string() << "\n";
  return true;
}

}  // namespace

void addTagsCommand(CLI::App& app) {
  auto* tags = app.add_subcommand("tags", "The image tags placed at the mission points");
  tags->require_subcommand(1);
  // Static because the options write to these and the callbacks read them after this function has
  // returned.
  static std::string makeOut = "scenes/assets/tags", printOut = "tags-print";
  static double widthMm = 150;
  static bool qr = false;
  auto* make = tags->add_subcommand("make", "Draw the tag pictures Tag_01 ... Tag_05 (PNG, 512 px)");
  make->add_option("--out", makeOut, "Folder to write to")->capture_default_str();
  make->callback([] {
    std::filesystem::create_directories(makeOut);
    for (int i = 0; i < kTagCount; ++i)
      if (!write(std::filesystem::path(makeOut) / (tagName(i) + ".png"), makeTagPicture(i))) throw CLI::RuntimeError(1);
  });
  auto* print = tags->add_subcommand("print", "Write printable pages (A4 PNG at 300 dpi), one tag per page");
  print->add_option("--out", printOut, "Folder to write to")->capture_default_str();
  print->add_option("--width-mm", widthMm, "Printed width of each tag, millimetres")->check(CLI::Range(20.0, 190.0))->capture_default_str();
  print->add_flag("--qr", qr, "Also write a page with the QR code of each tag name");
  print->callback([] {
    std::filesystem::create_directories(printOut);
    for (int i = 0; i < kTagCount; ++i) {
      if (!write(std::filesystem::path(printOut) / (tagName(i) + ".png"), page(makeTagPicture(i, 1024), widthMm, tagName(i))))
        throw CLI::RuntimeError(1);
      // The QR_ prefix keeps this page from overwriting the tag's own page in the same folder.
      if (qr && !write(std::filesystem::path(printOut) / ("QR_" + tagName(i) + ".png"),
                       page(makeQrPicture(tagName(i), 1024), widthMm, "QR " + tagName(i))))
        throw CLI::RuntimeError(1);
    }
  });
}

}  // namespace horror
