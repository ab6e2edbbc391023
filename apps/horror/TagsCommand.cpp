// horror tags make  [--out DIR]                     the tag pictures (PNG, 512 px), as committed
// horror tags print [--out DIR] [--width-mm W] [--qr] printable pages: A4 portrait at 300 dpi,
//                                                   one tag per page, W mm wide (default 150)
// horror tags check PICTURE... [--annotate]          what the camera would recognise in photos
//                                                   of the printed sheets (exit 1 when a picture
//                                                   shows nothing recognised or cannot be read)
#include "TagsCommand.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/backends/opencv/QrGridReader.h"
#include "platform/backends/opencv/QrScanner.h"
#include "platform/backends/opencv/TagArt.h"
#include "platform/backends/opencv/TargetDetector.h"

namespace horror {

namespace {

// Three tools share one set of tag pictures: writing them as files, laying them out on printable
// pages, and testing photos of the prints. Registering the command only stores options and
// callbacks; the chosen callback does its work during the command line parse. Pages go through
// page and write, while photos go one by one to check, which shrinks each to the camera's width
// before reading it. A failed write or photo ends in CLI::RuntimeError(1).
constexpr double kDpi = 300;
constexpr int kPageW = 2480, kPageH = 3508;  // A4 at 300 dpi

// Adding 0.5 before the cast rounds a positive length to the nearest pixel: 150 mm is 1771.65 px
// and becomes 1772.
int mmToPx(double mm) { return static_cast<int>(mm / 25.4 * kDpi + 0.5); }

// One page: the picture centred, a thin cut line around it, the caption below.
cv::Mat page(const cv::Mat& picture, double widthMm, const std::string& caption) {
  cv::Mat sheet(kPageH, kPageW, CV_8UC3, cv::Scalar(255, 255, 255));
  // Keeps at least 10 mm free on each side: 2480 - 2 * 118 = 2244 px, which is also what 190 mm,
  // the widest --width-mm, comes to.
  int side = std::min(mmToPx(widthMm), kPageW - 2 * mmToPx(10));
  cv::Mat scaled;
  // At 150 mm a 1024 px picture grows to 1772 px by repeating pixels, which keeps its edges hard;
  // at 20 mm it shrinks to 236 px, where area averaging keeps detail that skipped pixels would
  // lose.
  cv::resize(picture, scaled, cv::Size(side, side), 0, 0, picture.cols > side ? cv::INTER_AREA : cv::INTER_NEAREST);
  int x = (kPageW - side) / 2, y = mmToPx(30);
  // The rectangle is a view into the sheet's own pixels, so the copy lands on the page. Size and
  // type must match, hence a picture of three 8-bit channels.
  scaled.copyTo(sheet(cv::Rect(x, y, side, side)));
  int gap = mmToPx(5);
  cv::rectangle(sheet, cv::Rect(x - gap, y - gap, side + 2 * gap, side + 2 * gap), cv::Scalar(160, 160, 160), 2);
  std::string text = caption + "  (" + std::to_string(static_cast<int>(widthMm)) + " mm wide at 300 dpi, A4)";
  cv::putText(sheet, text, cv::Point(x, y + side + gap + mmToPx(12)), cv::FONT_HERSHEY_SIMPLEX, 2.0,
              cv::Scalar(0, 0, 0), 4, cv::LINE_AA);
  return sheet;
}

// The folder must exist already, as imwrite creates none; the callbacks make it first.
bool write(const std::filesystem::path& file, const cv::Mat& img) {
  if (!cv::imwrite(file.string(), img)) {
    std::cerr << file.string() << ": cannot be written\n";
    return false;
  }
  std::cout << file.string() << "\n";
  return true;
}

// The camera system hands the tracker and the scanner frames at most this wide.
constexpr int kCameraWidth = 640;

// The corners are in the frame that was read, and scale takes them back to the pixels of img. At
// least one corner is needed, since the label hangs on the first.
void outline(cv::Mat& img, const std::vector<cv::Point2f>& corners, double scale, const cv::Scalar& colour,
             const std::string& label) {
  std::vector<cv::Point> pts;
  for (cv::Point2f p : corners) pts.emplace_back(cv::Point2d(p) * scale);
  // Lines and lettering grow with the picture to stay visible: 3000 px wide gives 10 px lines, and
  // below 900 px they stay at 2.
  const int thick = std::max(2, img.cols / 300);
  cv::polylines(img, pts, true, colour, thick, cv::LINE_AA);
  cv::putText(img, label, pts[0] + cv::Point(0, -2 * thick), cv::FONT_HERSHEY_SIMPLEX, thick / 2.5, colour, thick,
              cv::LINE_AA);
}

// One picture: the tags the detector finds and the QR texts the scanner reads in it,
// at the camera's frame size; false when it cannot be read or nothing is recognised.
bool check(const std::string& file, const TargetDetector& detector, const std::vector<TargetModel>& targets,
           bool annotate) {
  cv::Mat picture = cv::imread(file, cv::IMREAD_COLOR);
  if (picture.empty()) {
    std::cout << file << ": not a picture that can be read (PNG or JPEG)\n";
    return false;
  }
  cv::Mat gray;
  cv::cvtColor(picture, gray, cv::COLOR_BGR2GRAY);
  // A photo of 4000 x 3000 is read at 640 x 480 with scale 6.25; one of 640 px or narrower is read
  // as it is, never enlarged.
  const double scale = gray.cols > kCameraWidth ? static_cast<double>(gray.cols) / kCameraWidth : 1.0;
  if (scale > 1) cv::resize(gray, gray, cv::Size(kCameraWidth, static_cast<int>(gray.rows / scale)), 0, 0, cv::INTER_AREA);
  cv::Mat drawn = annotate ? picture.clone() : cv::Mat();
  std::cout << file << " (" << picture.cols << " x " << picture.rows << ", read at " << gray.cols << " x " << gray.rows
            << "):\n";
  bool any = false;
  // Computed once per photo, then matched against each target.
  const FrameFeatures features = detector.features(gray);
  for (const TargetModel& t : targets) {
    auto d = detector.detect(features, t);
    if (!d) continue;
    any = true;
    std::cout << "  tag " << t.name << ": recognised (" << d->inliers << " matching points, "
              << detector.options().minInliers << " needed)\n";
    if (annotate) outline(drawn, d->corners, scale, cv::Scalar(0, 200, 0), t.name);
  }
  QrScanner qr;
  qr.setBudget(0);  // the photo's verdict, not this machine's speed
  const auto texts = qr.decode(gray);
  // The texts from decode settle the verdict; locate supplies the places to draw. A text that
  // decode returns and locate lacks is reported as found on a second look.
  const auto located = qr.locate(gray);
  for (const std::string& text : texts) {
    any = true;
    const bool firstLook = std::any_of(located.begin(), located.end(), [&](const auto& l) { return l.text == text; });
    std::cout << "  QR \"" << text << "\": recognised" << (firstLook ? "" : " (only on a second look: print it larger or light it better)") << "\n";
  }
  if (annotate) {
    for (const auto& l : located) outline(drawn, l.corners, scale, cv::Scalar(0, 120, 255), "QR " + l.text);
    // Where no reader placed the code, its finder squares show what the camera saw.
    if (located.empty())
      for (const auto& f : QrGridReader().finders(gray)) {
        // Finder squares are only drawn: they leave the verdict alone, so a photo showing nothing
        // else still fails.
        std::vector<cv::Point2f> c(f.corners.begin(), f.corners.end());
        outline(drawn, c, scale, cv::Scalar(0, 0, 255), "");
      }
  }
  if (!any) std::cout << "  nothing recognised: no tag and no QR code would be seen in this picture\n";
  if (annotate) {
    const std::filesystem::path p(file);
    // photos/a.jpg gives photos/a.checked.png, so the photo itself is kept. The copy is written
    // even when nothing was recognised, and failing to write it does not change the result.
    const std::filesystem::path copy = p.parent_path() / (p.stem().string() + ".checked.png");
    if (!cv::imwrite(copy.string(), drawn))
      std::cout << "  " << copy.string() << ": cannot be written\n";
    else
      std::cout << "  outlines drawn into " << copy.string() << "\n";
  }
  return any;
}

}  // namespace

void addTagsCommand(CLI::App& app) {
  auto* tags = app.add_subcommand("tags", "The image tags placed at the mission points");
  tags->require_subcommand(1);
  // Static because the options keep references to these and the callbacks run after this function
  // has returned, when locals would be gone.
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
      if (qr && !write(std::filesystem::path(printOut) / ("QR_" + tagName(i) + ".png"),
                       page(makeQrPicture(tagName(i), 1024), widthMm, "QR " + tagName(i))))
        throw CLI::RuntimeError(1);
    }
  });
  static std::vector<std::string> pictures;
  static bool annotate = false;
  auto* checkCmd = tags->add_subcommand("check", "Say what the camera would recognise in photos of the printed tags and QR codes");
  checkCmd->add_option("PICTURE", pictures, "Photos (PNG or JPEG) of printed sheets")->required();
  checkCmd->add_flag("--annotate", annotate, "Write a copy of each picture with the outlines found drawn (NAME.checked.png)");
  checkCmd->callback([] {
    cv::setNumThreads(1);
    TargetDetector detector;
    std::vector<TargetModel> targets;
    // The targets come from the same drawing code as the files and pages, so check needs no output
    // of make.
    for (int i = 0; i < kTagCount; ++i) targets.push_back(detector.makeTarget(tagName(i), makeTagPicture(i), 0.15));
    bool all = true;
    // The call stands left of && so that it runs for each photo even after one has failed; the
    // other way round, the first failure would skip the rest.
    for (const std::string& file : pictures) all = check(file, detector, targets, annotate) && all;
    if (!all) throw CLI::RuntimeError(1);
  });
}

}  // namespace horror
