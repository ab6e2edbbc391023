// The camera image-target tracker. Each processed frame:
//   - a target already locked is followed frame to frame: pyramidal Lucas-Kanade
//     moves its points, a RANSAC homography from the picture to the moved points
//     gives the new outline; when too few points survive the target is detected
//     again on the same frame;
//   - armed targets not locked are searched by feature detection (TargetDetector);
//     while some target is locked, the search for the others runs only every
//     `searchInterval` frames, so that a tracked frame costs far less than a search;
//   - a followed target is checked against a detection every `recheckInterval`
//     frames, and at once when its flow degrades (fewer than half the points it was
//     locked with agree, or its outline changes shape from one frame to the next): a
//     detection that disagrees with the followed outline by more than `recheckShift`
//     of the side replaces the lock, so that a lock that slid off the tag does not
//     stay on it until the points run out.
// Hysteresis: a target is found after `foundAfter` consecutive frames in which it was
// detected, and lost after `lostAfter` consecutive frames in which it was seen
// neither by tracking nor by detection, so that one bad frame does not lose it.
// Only armed targets are searched; disarming a tracked target loses it.
// Units: pixels of the processed frame; printed widths in metres.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "platform/services/ArTracker.h"
#include "platform/backends/opencv/CameraIntrinsics.h"
#include "platform/backends/opencv/TargetDetector.h"

namespace horror {


struct TrackerOptions {
  int foundAfter = 2;      // consecutive detections before "found"
  int lostAfter = 6;       // consecutive misses before "lost" (0.2 s at 30 frames/s)
  int searchInterval = 5;  // frames between searches for unlocked targets while one is locked
  int minTrackPoints = 12; // fewer tracked inliers: the lock is gone
  int seedPoints = 80;     // corners followed per locked target
  int recheckInterval = 8; // frames between checks of a followed target against a detection (0: no checks at all)
  double recheckShift = 0.04;  // a detection this far off (mean corner distance / side) replaces the lock
};

class CameraArTracker : public ArTracker {
 public:
  explicit CameraArTracker(TrackerOptions options = {}, DetectorOptions detector = {});
  ~CameraArTracker() override;

  // Adds (or replaces) a target: a picture and its printed width in metres.
  void addTarget(const std::string& name, const cv::Mat& picture, double widthMetres);
  // Adds every PNG/JPEG of `folder` as a target named by its file stem; the number added.
  int addTargetsFrom(const std::string& folder, double widthMetres);
  // The same with the pictures decoded by `load` (BGR; empty when it cannot): the web
  // build's OpenCV has no image codecs.
  int addTargetsFrom(const std::string& folder, double widthMetres,
                     const std::function<cv::Mat(const std::string& file)>& load);
  // The pictures addTargetsFrom takes from `folder`, in the order it takes them.
  static std::vector<std::filesystem::path> targetFiles(const std::string& folder);
  std::vector<std::string> targetNames() const;

  // Torch: the camera's control when there is one (the V4L2 device's, the browser
  // track's); otherwise only recorded.
  void setTorchControl(std::function<void(bool)> torch) { torchControl_ = std::move(torch); }

  // One camera frame (grey or BGR). Events queue up for poll().
  void process(const cv::Mat& frame);
  // The outline on the last frame and the pose from it through the intrinsics and the
  // printed width.
  std::optional<TagPose> pose(const std::string& target) const override;
  void setIntrinsics(CameraIntrinsics intrinsics) { intrinsics_ = std::move(intrinsics); }
  const CameraIntrinsics& intrinsics() const { return intrinsics_; }

  // What the last process() did: detections run, targets followed by optical flow,
  // followed targets checked against a detection and locks replaced by one.
  struct FrameStats {
    int searched = 0, followed = 0, rechecked = 0, relocked = 0;
  };
  FrameStats lastFrame() const { return stats_; }

  // ArTracker
  void arm(const std::string& target, bool on) override;
  bool armed(const std::string& target) const override;
  bool tracked(const std::string& target) const override;
  std::vector<ArEvent> poll() override;
  void setTorch(bool on) override;
  bool torch() const override { return torchOn_; }

  const TargetDetector& detector() const { return detector_; }

 private:
  struct State {
    TargetModel target;
    bool armed = false, tracked = false;
    int hits = 0, misses = 0;
    bool locked = false;                 // optical flow has points on it
    long lockedAt = 0;                   // frame of the last lock
    int lockPoints = 0;                  // points agreeing when it was locked
    std::vector<cv::Point2f> refPoints;  // picture pixels
    std::vector<cv::Point2f> points;     // last frame pixels
    std::vector<cv::Point2f> corners;
    // For refine(): the picture halved and halved again.
    std::vector<cv::Mat> pyramid;
  };
  // Pulls a homography (picture -> frame) onto the frame: the picture as the homography
  // puts it is aligned with the frame inside the outline (ECC, a plane homography over
  // every pixel of the tag, twice when part of it is hidden). Keypoint matches and
  // frame-to-frame flow place a tag to a few pixels, and flow at a few corners of a sharp
  // picture against a soft frame is pulled off by the blur; this places it to a fraction
  // of one. Leaves `H` as it was when the alignment does not converge.
  void refine(const State& s, const cv::Mat& gray, cv::Mat& H) const;
  // Follows a locked target; `degraded` is set when the flow still holds but looks weak.
  bool follow(State& s, const cv::Mat& gray, bool& degraded);
  void lock(State& s, const Detection& d, const cv::Mat& gray);
  // Compares a followed target with a detection on the frame; a detection far off replaces the lock.
  void recheck(State& s, const FrameFeatures& features, const cv::Mat& gray);
  void unlock(State& s);
  void setTracked(State& s, bool on);

  TrackerOptions options_;
  TargetDetector detector_;
  std::map<std::string, State, std::less<>> states_;
  std::deque<ArEvent> events_;
  cv::Mat prevGray_;
  long frame_ = 0;
  FrameStats stats_;
  CameraIntrinsics intrinsics_;
  bool torchOn_ = false;
  std::function<void(bool)> torchControl_;
};

}  // namespace horror
