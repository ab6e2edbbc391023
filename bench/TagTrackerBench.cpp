// Tag tracker speed at 640 x 480, with OpenCV on one thread (/1) and on four (/4; the game
// natively uses OpenCV's default, one per core, so run under `taskset -c` with four cores
// to compare). Compare in the same run:
//   BM_Baseline_DetectEveryFrame   plain ORB + brute-force match + RANSAC homography on every frame
//   BM_Detection                   the tracker searching for its armed tag (no lock yet)
//   BM_Tracking                    the tracker following a locked tag (optical flow)
//   BM_FramesToFound               frames from the tag entering the view to "found" (counter)
// The web build compiles the same file to WebAssembly (apps/web: TagTrackerBench.js, in
// Node), so that its times hold against the native ones on the same frames.
#include <benchmark/benchmark.h>

#include <opencv2/calib3d.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/backends/opencv/CameraArTracker.h"
#include "platform/backends/opencv/SyntheticView.h"
#include "platform/backends/opencv/TagArt.h"

using namespace horror;

namespace {

// OpenCV's thread count from the benchmark's argument; the count it took as a counter
// (a build without a thread backend keeps one whatever it is asked).
void useThreads(benchmark::State& state) {
  cv::setNumThreads(static_cast<int>(state.range(0)));
  state.counters["threads"] = cv::getNumThreads();
}

// A 60-frame sequence of Tag_01 drifting and turning slowly, as a hand-held phone.
const std::vector<cv::Mat>& sequence() {
  static std::vector<cv::Mat> frames = [] {
    cv::setNumThreads(1);
    SyntheticView sv;
    SeededRandom rnd(11);
    cv::Mat bg = sv.background(rnd), tag = makeTagPicture(0);
    std::vector<cv::Mat> out;
    for (int i = 0; i < 60; ++i) {
      ViewConditions c;
      c.scale = 0.45 + 0.002 * i, c.tiltDeg = 20 + 0.2 * i, c.tiltAxisDeg = 30, c.rollDeg = 15 + 0.5 * i;
      c.centreX = 0.45 + 0.002 * i, c.centreY = 0.5, c.noiseSigma = 3;
      cv::Mat gray;
      cv::cvtColor(sv.render(tag, bg, c, rnd).frame, gray, cv::COLOR_BGR2GRAY);
      out.push_back(gray);
    }
    return out;
  }();
  return frames;
}

void BM_Baseline_DetectEveryFrame(benchmark::State& state) {
  auto& frames = sequence();
  useThreads(state);
  auto orb = cv::ORB::create();
  cv::BFMatcher matcher(cv::NORM_HAMMING, true);
  cv::Mat tag;
  cv::cvtColor(makeTagPicture(0), tag, cv::COLOR_BGR2GRAY);
  std::vector<cv::KeyPoint> tk;
  cv::Mat td;
  orb->detectAndCompute(tag, cv::noArray(), tk, td);
  size_t i = 0, found = 0;
  for (auto _ : state) {
    std::vector<cv::KeyPoint> fk;
    cv::Mat fd;
    orb->detectAndCompute(frames[i++ % frames.size()], cv::noArray(), fk, fd);
    std::vector<cv::DMatch> m;
    matcher.match(fd, td, m);
    std::vector<cv::Point2f> a, b;
    for (auto& x : m) a.push_back(tk[x.trainIdx].pt), b.push_back(fk[x.queryIdx].pt);
    if (a.size() >= 4) {
      cv::Mat mask;
      cv::Mat H = cv::findHomography(a, b, cv::RANSAC, 5.0, mask);
      if (!H.empty() && cv::countNonZero(mask) >= 15) ++found;
    }
  }
  state.counters["found_share"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Baseline_DetectEveryFrame)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_Detection(benchmark::State& state) {
  auto& frames = sequence();
  useThreads(state);
  CameraArTracker tracker;
  tracker.addTarget("Tag_01", makeTagPicture(0), 0.15);
  tracker.arm("Tag_01", true);
  size_t i = 0;
  for (auto _ : state) {
    // Disarming drops any lock, so every frame is a search.
    tracker.arm("Tag_01", false);
    tracker.arm("Tag_01", true);
    tracker.process(frames[i++ % frames.size()]);
  }
}
BENCHMARK(BM_Detection)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_Tracking(benchmark::State& state) {
  auto& frames = sequence();
  useThreads(state);
  CameraArTracker tracker;
  tracker.addTarget("Tag_01", makeTagPicture(0), 0.15);
  tracker.arm("Tag_01", true);
  // Back and forth through the sequence, so the motion stays smooth forever.
  long k = 0;
  auto frameAt = [&](long n) -> const cv::Mat& {
    long period = 2 * static_cast<long>(frames.size()) - 2;
    long p = n % period;
    return frames[static_cast<size_t>(p < static_cast<long>(frames.size()) ? p : period - p)];
  };
  for (int f = 0; f < 3; ++f) tracker.process(frameAt(k++));
  if (!tracker.tracked("Tag_01")) state.SkipWithError("tag not found");
  long searched = 0;
  for (auto _ : state) {
    tracker.process(frameAt(k++));
    searched += tracker.lastFrame().searched;
  }
  state.counters["searched_share"] = static_cast<double>(searched) / static_cast<double>(state.iterations());
  state.counters["still_tracked"] = tracker.tracked("Tag_01") ? 1 : 0;
}
BENCHMARK(BM_Tracking)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_FramesToFound(benchmark::State& state) {
  // Empty frames, then the tag enters the view (a new random pose each run).
  cv::setNumThreads(1);
  SyntheticView sv;
  SeededRandom rnd(21);
  cv::Mat tag = makeTagPicture(2);
  CameraArTracker tracker;
  tracker.addTarget("Tag_03", tag, 0.15);
  double total = 0, worst = 0;
  long runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    tracker.arm("Tag_03", false);
    tracker.arm("Tag_03", true);
    cv::Mat bg = sv.background(rnd);
    ViewConditions c = sv.randomConditions(rnd);
    c.occlusion = 0;
    c.scale = std::max(c.scale, 0.3);
    tracker.process(bg);
    state.ResumeTiming();
    int frames = 0;
    while (!tracker.tracked("Tag_03") && frames < 30) {
      c.rollDeg += 0.5;
      tracker.process(sv.render(tag, bg, c, rnd).frame);
      ++frames;
    }
    total += frames, worst = std::max<double>(worst, frames), ++runs;
  }
  state.counters["frames_mean"] = total / static_cast<double>(runs);
  state.counters["frames_worst"] = worst;
}
BENCHMARK(BM_FramesToFound)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

BENCHMARK_MAIN();
