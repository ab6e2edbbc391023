// Camera videos of a tag for the AR scene's play-throughs, written through FFmpeg.
//
//   tag_video sightings OUT     Tag_01 in view for 1.5 s, an empty view for 1 s, Tag_01
//                               again for 3.5 s: 640 × 480, 30 frames/s, a slightly
//                               moving hand
//   tag_video printed PAGE OUT [TRUTH]
//                               a printed page (`horror tags print`) filmed by a phone
//                               held over it: 720 × 1280 portrait, 30 frames/s, 5.6 s;
//                               1 s of the table beside the page, the page coming in from
//                               the side, then 4 s of hand-held movement over it. TRUTH
//                               (CSV): each frame's tag corners tl, tr, br, bl in its pixels
//
// OUT ending in .mp4 is H.264 (MPEG-4 part 2 when this FFmpeg has no H.264 encoder);
// .avi is Motion JPEG. Prints the file, its codec and, for `printed`, when the tag is
// wholly in the picture.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "platform/backends/opencv/SyntheticView.h"
#include "platform/backends/opencv/TagArt.h"

using namespace horror;

namespace {

constexpr double kFps = 30;
constexpr double kPi = 3.14159265358979323846;

struct Writer {
  cv::VideoWriter video;
  std::string codec;
};

std::optional<Writer> openWriter(const std::string& file, cv::Size size) {
  std::string ext = std::filesystem::path(file).extension().string();
  std::vector<std::pair<std::string, int>> codecs;
  if (ext == ".mp4")
    codecs = {{"H.264", cv::VideoWriter::fourcc('a', 'v', 'c', '1')}, {"MPEG-4", cv::VideoWriter::fourcc('m', 'p', '4', 'v')}};
  else if (ext == ".avi")
    codecs = {{"Motion JPEG", cv::VideoWriter::fourcc('M', 'J', 'P', 'G')}};
  else {
    std::cerr << file << ": the name must end in .mp4 or .avi\n";
    return std::nullopt;
  }
  for (auto& [name, fourcc] : codecs) {
    Writer w;
    if (w.video.open(file, cv::CAP_FFMPEG, fourcc, kFps, size) && w.video.isOpened()) {
      w.codec = name;
      return w;
    }
  }
  std::cerr << file << ": OpenCV's FFmpeg writer cannot write it here\n";
  return std::nullopt;
}

// Dim light, a soft lens and luminance noise, as SyntheticView::degrade makes them, but
// with OpenCV's noise generator: degrade's own, drawn pixel by pixel so that test sets
// are the same with every library, is too slow for seconds of 720p video.
cv::Mat expose(const cv::Mat& frame, double brightness, double blurSigma, double noiseSigma, cv::RNG& rng) {
  cv::Mat f;
  frame.convertTo(f, CV_32FC3, brightness);
  if (blurSigma > 0) cv::GaussianBlur(f, f, cv::Size(0, 0), blurSigma);
  cv::Mat grain(f.size(), CV_32FC1);
  rng.fill(grain, cv::RNG::NORMAL, 0, noiseSigma);
  cv::Mat grain3;
  cv::merge(std::vector<cv::Mat>{grain, grain, grain}, grain3);
  f += grain3;
  cv::Mat out;
  f.convertTo(out, CV_8UC3);
  return out;
}

double smoothstep(double x) {
  x = std::clamp(x, 0.0, 1.0);
  return x * x * (3 - 2 * x);
}

// The tag held in front of the camera, taken away and held there again. It moves a
// little from frame to frame, as in a steady hand, so that optical flow has work to do.
int sightings(const std::string& out) {
  SyntheticView sv;
  auto writer = openWriter(out, sv.size());
  if (!writer) return 1;
  SeededRandom rnd(11);
  cv::RNG rng(11);
  const cv::Mat bg = sv.background(rnd);
  const cv::Mat tag = makeTagPicture(0);
  const int inView1 = 45, gone = 30, inView2 = 105;
  for (int f = 0; f < inView1 + gone + inView2; ++f) {
    double t = f / kFps;
    ViewConditions c;
    c.scale = 0.5 + 0.02 * std::sin(t * 2.1);
    c.tiltDeg = 20 + 5 * std::sin(t * 1.3);
    c.tiltAxisDeg = 30;
    c.rollDeg = 10 + 4 * t;
    c.centreX = 0.5 + 0.03 * std::sin(t * 1.7);
    c.centreY = 0.5 + 0.02 * std::cos(t * 1.1);
    bool shown = f < inView1 || f >= inView1 + gone;
    writer->video.write(expose(shown ? sv.render(tag, bg, c, rnd).frame : bg, 1.0, 0, 2, rng));
  }
  std::cout << out << ": " << writer->codec << ", 640x480, 30 frames/s; Tag_01 0-1.5 s and 2.5-6 s\n";
  return 0;
}

// A phone held over a page on a table: a pinhole camera (66° across the picture's
// height, as a phone's main camera in portrait) at about 40 cm, aimed at a point of
// the table, tilted, turned about its axis. `t` in seconds.
struct Pose {
  double aimX = 0, aimY = 0;  // mm on the table, from the page's centre
  double distance = 400;      // mm from the aimed point along the camera's axis
  double tiltDeg = 0, tiltAxisDeg = 0, rollDeg = 0;
};

Pose handHeld(double t) {
  Pose p;
  // Over the table left of the page for 1 s, over the page 0.6 s later: the page comes
  // in from the right side of the picture.
  double pan = 1 - smoothstep((t - 1.0) / 0.6);
  p.aimX = -330 * pan + 8 * std::sin(t * 2.3) + 3 * std::sin(t * 5.1);
  p.aimY = 6 * std::cos(t * 1.9);
  p.distance = 400 + 20 * std::sin(t * 1.4);
  p.tiltDeg = 25 - 15 * std::cos(t * 2 * kPi / 3.2);  // 10°–40°
  p.tiltAxisDeg = 20 + 25 * t;
  p.rollDeg = -8 + 4 * t + 1.5 * std::sin(t * 3.7);
  // Two short jerks of the hand.
  for (double at : {2.6, 4.1})
    if (t >= at && t < at + 0.1) p.aimX += 25 * std::sin((t - at) / 0.1 * kPi);
  return p;
}

// Table millimetres (x right, y down the page) to picture pixels.
cv::Matx33d tableToPicture(const Pose& p, cv::Size frame) {
  double f = frame.height / 2.0 / std::tan(33.0 * kPi / 180);
  cv::Matx33d K(f, 0, frame.width / 2.0, 0, f, frame.height / 2.0, 0, 0, 1);
  // The camera's axes in table coordinates (z into the table): looking straight down,
  // then tilted about an axis lying on the table, then turned about its own axis.
  auto rot = [](cv::Vec3d axis, double deg) {
    cv::Matx33d R;
    cv::Rodrigues(axis * (deg * kPi / 180), R);
    return R;
  };
  double a = p.tiltAxisDeg * kPi / 180;
  cv::Matx33d camToTable = rot({std::cos(a), std::sin(a), 0}, p.tiltDeg) * rot({0, 0, 1}, p.rollDeg);
  cv::Vec3d centre = cv::Vec3d(p.aimX, p.aimY, 0) - p.distance * (camToTable * cv::Vec3d(0, 0, 1));
  cv::Matx33d R = camToTable.t();
  cv::Vec3d tr = -(R * centre);
  cv::Matx33d Rt(R(0, 0), R(0, 1), tr[0], R(1, 0), R(1, 1), tr[1], R(2, 0), R(2, 1), tr[2]);
  return K * Rt;
}

// Millimetres per pixel and the origin at the picture's centre.
cv::Matx33d pixelsToMm(cv::Size size, double mmPerPixel) {
  return {mmPerPixel, 0, -size.width * mmPerPixel / 2, 0, mmPerPixel, -size.height * mmPerPixel / 2, 0, 0, 1};
}

int printed(const std::string& pagePath, const std::string& out, const std::string& truthPath) {
  cv::Mat page = cv::imread(pagePath, cv::IMREAD_COLOR);
  if (page.empty()) {
    std::cerr << pagePath << ": cannot be read as a picture\n";
    return 1;
  }
  // Where the tag is on the page: inside the grey cut line drawn around it (the largest
  // grey outline), the part that is not paper white (the tag's own ground is off-white).
  cv::Mat grey, line, labels, stats, centroids;
  cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
  cv::inRange(grey, 160, 160, line);
  int outlines = cv::connectedComponentsWithStats(line, labels, stats, centroids);
  int cutLine = 0;
  for (int i = 1; i < outlines; ++i)
    if (stats.at<int>(i, cv::CC_STAT_AREA) > (cutLine ? stats.at<int>(cutLine, cv::CC_STAT_AREA) : 0)) cutLine = i;
  if (cutLine == 0 || stats.at<int>(cutLine, cv::CC_STAT_WIDTH) < 64 || stats.at<int>(cutLine, cv::CC_STAT_HEIGHT) < 64) {
    std::cerr << pagePath << ": no cut line around a tag (not a page of `horror tags print`)\n";
    return 1;
  }
  cv::Rect inner(stats.at<int>(cutLine, cv::CC_STAT_LEFT) + 4, stats.at<int>(cutLine, cv::CC_STAT_TOP) + 4,
                 stats.at<int>(cutLine, cv::CC_STAT_WIDTH) - 8, stats.at<int>(cutLine, cv::CC_STAT_HEIGHT) - 8);
  cv::Mat ink;
  cv::threshold(grey(inner), ink, 250, 255, cv::THRESH_BINARY_INV);
  cv::Rect tag = cv::boundingRect(ink) + inner.tl();
  // The page as printed at 300 dpi; a quarter of that is still finer than it shows.
  const double pageMmPerPx = 25.4 / 300 * 4;
  cv::resize(page, page, cv::Size(page.cols / 4, page.rows / 4), 0, 0, cv::INTER_AREA);
  tag = cv::Rect(tag.x / 4, tag.y / 4, tag.width / 4, tag.height / 4);
  // The table: 1.5 m square at 1 px/mm, mirrored beyond its edges (the camera may see far at 40°).
  SeededRandom rnd(23);
  cv::RNG rng(23);
  const cv::Mat table = SyntheticView(cv::Size(1500, 1500)).background(rnd);

  const cv::Size frameSize(720, 1280);
  auto writer = openWriter(out, frameSize);
  if (!writer) return 1;
  const std::vector<cv::Point2f> tagBox = {cv::Point2f(tag.tl()), {float(tag.br().x), float(tag.y)},
                                           cv::Point2f(tag.br()), {float(tag.x), float(tag.br().y)}};
  // The table, then the page over it (its pixels only: the border is transparent).
  cv::Mat shot, part, sum;
  auto render = [&](const Pose& pose, std::vector<cv::Point2f>& tagCorners) -> const cv::Mat& {
    cv::Matx33d H = tableToPicture(pose, frameSize);
    cv::warpPerspective(table, shot, cv::Mat(H * pixelsToMm(table.size(), 1.0)), frameSize, cv::INTER_LINEAR,
                        cv::BORDER_REFLECT);
    cv::Matx33d P = H * pixelsToMm(page.size(), pageMmPerPx);
    cv::warpPerspective(page, shot, cv::Mat(P), frameSize, cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
    cv::perspectiveTransform(tagBox, tagCorners, cv::Mat(P));
    return shot;
  };

  std::ofstream truth;
  if (!truthPath.empty()) {
    truth.open(truthPath);
    if (!truth) {
      std::cerr << truthPath << ": cannot be written\n";
      return 1;
    }
    truth << "frame,tlx,tly,trx,try,brx,bry,blx,bly\n" << std::setprecision(6);
  }
  const int frames = static_cast<int>(5.6 * kFps);
  double partlyFrom = -1, wholeFrom = -1;
  int blurred = 0;
  for (int f = 0; f < frames; ++f) {
    double t = f / kFps;
    // Motion blur: in dim light a phone keeps the shutter open for most of the frame
    // time; when the picture moves fast (the pan, the jerks), sum sub-frames over it.
    auto moved = [&](double a, double b) {
      Pose p = handHeld(a), q = handHeld(b);
      return std::hypot(p.aimX - q.aimX, p.aimY - q.aimY);
    };
    bool fast = moved(t, t + 1 / kFps) > 4;  // mm per frame: about 10 pixels at 40 cm
    int subframes = fast ? 5 : 1;
    std::vector<cv::Point2f> corners;
    const cv::Mat* frame = &render(handHeld(t), corners);
    if (fast) {
      frame->convertTo(sum, CV_32FC3);
      for (int s = 1; s < subframes; ++s) {
        std::vector<cv::Point2f> ignored;
        render(handHeld(t + s / (subframes - 1.0) * 0.8 / kFps), ignored).convertTo(part, CV_32FC3);
        sum += part;
      }
      sum.convertTo(shot, CV_8UC3, 1.0 / subframes);
      frame = &shot;
    }
    blurred += fast;
    // A room's dim light on a small sensor, through a lens a little out of focus.
    writer->video.write(expose(*frame, 0.55, 0.7, 5, rng));
    if (truth.is_open()) {
      // The sharp pose at the frame's time (a blurred frame shows the start of its sweep most).
      truth << f;
      for (auto& c : corners) truth << "," << c.x << "," << c.y;
      truth << "\n";
    }

    auto inside = [&](const cv::Point2f& p) { return p.x >= 0 && p.y >= 0 && p.x < frameSize.width && p.y < frameSize.height; };
    std::vector<cv::Point2f> picture = {{0, 0}, {float(frameSize.width), 0}, {float(frameSize.width), float(frameSize.height)},
                                        {0, float(frameSize.height)}},
                             overlap;
    bool any = cv::intersectConvexConvex(picture, corners, overlap) > 0;
    bool whole = std::all_of(corners.begin(), corners.end(), inside);
    if (any && partlyFrom < 0) partlyFrom = t;
    if (whole && wholeFrom < 0) wholeFrom = t;
    if (!whole) wholeFrom = -1;
  }
  std::cout << std::fixed << std::setprecision(2) << out << ": " << writer->codec << ", 720x1280, 30 frames/s, "
            << frames / kFps << " s, " << blurred << " motion-blurred frames; the tag comes into the picture at "
            << partlyFrom << " s and is wholly in it from " << wholeFrom << " s\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "sightings") return sightings(args[1]);
  if ((args.size() == 3 || args.size() == 4) && args[0] == "printed")
    return printed(args[1], args[2], args.size() == 4 ? args[3] : std::string());
  std::cerr << "usage: tag_video sightings OUT.avi|OUT.mp4\n"
               "       tag_video printed PAGE.png OUT.mp4|OUT.avi [TRUTH.csv]\n";
  return 2;
}
