// How well the followed outline stays on the tag over moving sequences (a hand-held
// phone: drifting, turning, tilting, with blur, noise, dim light and a thumb over a
// corner), against the views' true corners; and the same sequences without the checks
// against a detection, which is where a sliding lock used to stay for many frames. Then
// the same measures on a video: the printed page filmed hand-held (`tag_video printed`),
// at the size the camera system gives the tracker, the drawn corners on the canvas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "platform/backends/opencv/CameraArTracker.h"
#include "platform/backends/opencv/SyntheticView.h"
#include "platform/backends/opencv/TagArt.h"
#include "platform/render/TagPlane.h"
#include "support/PrintedTagVideo.h"

namespace horror {
namespace {

struct Accuracy {
  int tracked = 0, outlineGood = 0, objectGood = 0;
  std::vector<double> objectErrors;
  double outlineShare() const { return tracked ? double(outlineGood) / tracked : 0; }
  double objectShare() const { return tracked ? double(objectGood) / tracked : 0; }
};

// A ghost-sized picture standing on the tag's plane, in the tag's unit square: as wide
// as the tag, a third taller, on its centre (how 00.AR places its ghost).
const std::vector<cv::Point2f> kObject = {{0, -1.0f / 6}, {1, -1.0f / 6}, {1, 7.0f / 6}, {0, 7.0f / 6}};

std::vector<cv::Point2f> onPlane(const std::vector<cv::Point2f>& corners) {
  std::vector<cv::Point2f> unit = {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, out;
  cv::perspectiveTransform(kObject, out, cv::getPerspectiveTransform(unit, corners));
  return out;
}

const cv::Mat& tagPicture(int i) {
  static std::vector<cv::Mat> pictures;
  if (pictures.empty())
    for (int k = 0; k < kTagCount; ++k) pictures.push_back(makeTagPicture(k));
  return pictures[i];
}

// Sequences of 60 frames at 640 × 480, each from its own seed.
Accuracy run(const TrackerOptions& options, int sequences) {
  SyntheticView sv;
  Accuracy a;
  for (int k = 0; k < sequences; ++k) {
    int tag = k % kTagCount;
    CameraArTracker tracker(options);
    tracker.addTarget(tagName(tag), tagPicture(tag), 0.15);
    tracker.arm(tagName(tag), true);
    SeededRandom rnd(900 + k);
    cv::Mat bg = sv.background(rnd);
    ViewConditions base = sv.randomConditions(rnd);
    base.scale = 0.35 + 0.3 * rnd.unit();
    base.tiltDeg = std::min(base.tiltDeg, 40.0);
    base.centreX = base.centreY = 0.5;
    double phase = rnd.range(0, 6.28), turn = rnd.range(-1.5, 1.5);
    for (int f = 0; f < 60; ++f) {
      double t = f / 30.0;
      ViewConditions c = base;
      c.scale = base.scale * (1 + 0.12 * std::sin(t * 2.3 + phase));
      c.tiltDeg = std::clamp(base.tiltDeg + 10 * std::sin(t * 1.7 + phase), 0.0, 50.0);
      c.tiltAxisDeg = base.tiltAxisDeg + 20 * t;
      c.rollDeg = base.rollDeg + turn * f;
      c.centreX = 0.5 + 0.08 * std::sin(t * 1.9 + phase);
      c.centreY = 0.5 + 0.06 * std::cos(t * 1.3 + phase);
      RenderedView v = sv.render(tagPicture(tag), bg, c, rnd);
      tracker.process(v.frame);
      tracker.poll();
      auto pose = tracker.pose(tagName(tag));
      if (!pose) continue;
      ++a.tracked;
      std::vector<cv::Point2f> got;
      for (auto& p : pose->corners) got.emplace_back(p.x, p.y);
      double side = 0, outline = 0, object = 0;
      for (int i = 0; i < 4; ++i) {
        side = std::max<double>(side, cv::norm(v.corners[i] - v.corners[(i + 1) % 4]));
        outline = std::max<double>(outline, cv::norm(got[i] - v.corners[i]));
      }
      auto drawn = onPlane(got), truth = onPlane(v.corners);
      for (int i = 0; i < 4; ++i) object = std::max<double>(object, cv::norm(drawn[i] - truth[i]));
      a.outlineGood += outline <= 0.10 * side;
      a.objectGood += object <= 3.0;
      a.objectErrors.push_back(object);
    }
  }
  return a;
}

TEST(TagSequenceAccuracy, TheFollowedOutlineStaysOnTheTag) {
  const int sequences = 12;
  Accuracy checked = run(TrackerOptions{}, sequences);
  std::printf("tracked frames %d; outline within 10 %% of the side %.1f %%, ghost corners within 3 px %.1f %%\n",
              checked.tracked, 100 * checked.outlineShare(), 100 * checked.objectShare());
  // The same sequences without the re-checks, for the figures in docs/camera.md: another
  // full pass, so only on request (it doubled the suite's longest test).
  if (std::getenv("HORROR_TAG_COMPARE")) {
    TrackerOptions unchecked;
    unchecked.recheckInterval = 0;
    Accuracy before = run(unchecked, sequences);
    std::printf("without the re-checks: %d tracked, outline %.1f %%, ghost corners %.1f %%\n", before.tracked,
                100 * before.outlineShare(), 100 * before.objectShare());
  }
  std::sort(checked.objectErrors.begin(), checked.objectErrors.end());
  auto pct = [&](double q) { return checked.objectErrors[static_cast<size_t>(q * (checked.objectErrors.size() - 1))]; };
  std::printf("object corner error px: median %.2f, p90 %.2f, p95 %.2f, max %.2f\n", pct(0.5), pct(0.9), pct(0.95), pct(1));
  EXPECT_GE(checked.tracked, sequences * 55) << "the tag must be tracked on nearly every frame";
  EXPECT_GE(checked.outlineShare(), 0.97);
  EXPECT_GE(checked.objectShare(), 0.95);
}

TEST(TagSequenceAccuracy, TheOutlineStaysOnThePrintedTagInAVideo) {
  const test::PrintedTagVideo& video = test::printedTagVideo();
  ASSERT_TRUE(video.error.empty()) << video.error;
  cv::VideoCapture capture(video.file.string());
  ASSERT_TRUE(capture.isOpened());
  CameraArTracker tracker;
  ASSERT_EQ(tracker.addTargetsFrom(std::string(HORROR_SOURCE_DIR) + "/scenes/assets/tags", 0.15), kTagCount);
  tracker.arm("Tag_01", true);
  Accuracy a;
  cv::Mat frame;
  for (long f = 0; capture.read(frame); ++f) {
    // As the camera system hands frames on: 640 px wide.
    cv::Mat small;
    cv::resize(frame, small, cv::Size(640, frame.rows * 640 / frame.cols), 0, 0, cv::INTER_AREA);
    tracker.process(small);
    tracker.poll();
    auto pose = tracker.pose("Tag_01");
    auto truth = video.truth.find(f);
    if (!pose || truth == video.truth.end()) continue;
    ++a.tracked;
    double sx = double(small.cols) / test::PrintedTagVideo::kWidth, sy = double(small.rows) / test::PrintedTagVideo::kHeight;
    std::vector<cv::Point2f> got, want;
    for (int i = 0; i < 4; ++i) {
      got.emplace_back(pose->corners[i].x, pose->corners[i].y);
      // Pixel centres of the video's pixels to those of the scaled frame.
      want.emplace_back(float((truth->second[i].x + 0.5) * sx - 0.5), float((truth->second[i].y + 0.5) * sy - 0.5));
    }
    double side = 0, outline = 0, object = 0;
    for (int i = 0; i < 4; ++i) {
      side = std::max<double>(side, cv::norm(want[i] - want[(i + 1) % 4]));
      outline = std::max<double>(outline, cv::norm(got[i] - want[i]));
    }
    // The ghost's corners as drawn on the canvas (the cover-fit picture) against the true ones.
    auto drawn = onPlane(got), exact = onPlane(want);
    for (int i = 0; i < 4; ++i) {
      Vec2 d = pictureToCanvas({drawn[i].x, drawn[i].y}, small.cols, small.rows);
      Vec2 e = pictureToCanvas({exact[i].x, exact[i].y}, small.cols, small.rows);
      object = std::max<double>(object, (d - e).length());
    }
    a.outlineGood += outline <= 0.10 * side;
    a.objectGood += object <= 3.0;
    a.objectErrors.push_back(object);
  }
  std::sort(a.objectErrors.begin(), a.objectErrors.end());
  ASSERT_FALSE(a.objectErrors.empty()) << "the tag was never tracked";
  std::printf("video: tracked frames %d; outline within 10 %% of the side %.1f %%, ghost corners within 3 canvas px "
              "%.1f %% (median %.2f px, max %.2f px)\n",
              a.tracked, 100 * a.outlineShare(), 100 * a.objectShare(), a.objectErrors[a.objectErrors.size() / 2],
              a.objectErrors.back());
  EXPECT_GE(a.tracked, 100) << "the tag is in view for 4 s of the video";
  EXPECT_GE(a.outlineShare(), 0.97);
  EXPECT_GE(a.objectShare(), 0.95);
}

}  // namespace
}  // namespace horror
