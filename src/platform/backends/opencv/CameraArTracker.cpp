#include "platform/backends/opencv/CameraArTracker.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

namespace horror {

CameraArTracker::CameraArTracker(TrackerOptions options, DetectorOptions detector)
    : options_(options), detector_(detector) {}

CameraArTracker::~CameraArTracker() = default;

void CameraArTracker::addTarget(const std::string& name, const cv::Mat& picture, double widthMetres) {
  State s;
  auto old = states_.find(name);
  if (old != states_.end()) s.armed = old->second.armed;
  s.target = detector_.makeTarget(name, picture, widthMetres);
  s.pyramid = {s.target.gray};
  for (int i = 0; i < 2; ++i) {
    cv::Mat half;
    cv::pyrDown(s.pyramid.back(), half);
    s.pyramid.push_back(half);
  }
  states_[name] = std::move(s);
}

int CameraArTracker::addTargetsFrom(const std::string& folder, double widthMetres) {
  return addTargetsFrom(folder, widthMetres, [](const std::string& file) { return cv::imread(file, cv::IMREAD_COLOR); });
}

std::vector<std::filesystem::path> CameraArTracker::targetFiles(const std::string& folder) {
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  for (auto& e : std::filesystem::directory_iterator(folder, ec)) {
    auto ext = e.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".png" || ext == ".jpg" || ext == ".jpeg") files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

int CameraArTracker::addTargetsFrom(const std::string& folder, double widthMetres,
                                    const std::function<cv::Mat(const std::string& file)>& load) {
  int added = 0;
  for (auto& f : targetFiles(folder)) {
    cv::Mat img = load(f.string());
    if (img.empty()) continue;
    addTarget(f.stem().string(), img, widthMetres);
    ++added;
  }
  return added;
}

std::vector<std::string> CameraArTracker::targetNames() const {
  std::vector<std::string> out;
  for (auto& [name, s] : states_) out.push_back(name);
  return out;
}

void CameraArTracker::arm(const std::string& target, bool on) {
  auto it = states_.find(target);
  if (it == states_.end()) return;  // an unknown name can never be recognised
  State& s = it->second;
  s.armed = on;
  // Disarming a tracked target queues its lost event first, then clears counters and points so
  // that arming it again starts from nothing.
  if (!on) {
    if (s.tracked) setTracked(s, false);
    s.hits = s.misses = 0;
    unlock(s);
  }
}

bool CameraArTracker::armed(const std::string& target) const {
  auto it = states_.find(target);
  return it != states_.end() && it->second.armed;
}

bool CameraArTracker::tracked(const std::string& target) const {
  auto it = states_.find(target);
  return it != states_.end() && it->second.tracked;
}

std::vector<ArEvent> CameraArTracker::poll() {
  // Events come out in the order they happened, and clearing the queue hands each one out once.
  std::vector<ArEvent> out(events_.begin(), events_.end());
  events_.clear();
  return out;
}

void CameraArTracker::setTorch(bool on) {
  torchOn_ = on;
  if (torchControl_) torchControl_(on);
}

std::optional<TagPose> CameraArTracker::pose(const std::string& target) const {
  auto it = states_.find(target);
  if (it == states_.end() || !it->second.tracked || it->second.corners.size() != 4 || prevGray_.empty())
    return std::nullopt;
  const State& s = it->second;
  TagPose p;
  p.frameWidth = prevGray_.cols, p.frameHeight = prevGray_.rows;
  for (int i = 0; i < 4; ++i) p.corners[i] = {s.corners[i].x, s.corners[i].y};
  // The printed picture in metres, centred; its aspect from the picture.
  double w = s.target.widthMetres, h = w * s.target.corners[2].y / std::max(1.0f, s.target.corners[2].x);
  std::vector<cv::Point3d> model = {{-w / 2, -h / 2, 0}, {w / 2, -h / 2, 0}, {w / 2, h / 2, 0}, {-w / 2, h / 2, 0}};
  std::vector<cv::Point2d> image(s.corners.begin(), s.corners.end());
  cv::Mat rvec, tvec;
  // From the plane's homography (infinitesimal plane-based pose): exact for four
  // corners of a flat picture, no initial guess.
  if (!cv::solvePnP(model, image, intrinsics_.matrix(prevGray_.size()), intrinsics_.distortion(), rvec, tvec, false,
                    cv::SOLVEPNP_IPPE))
    return p;
  cv::Matx33d R;
  cv::Rodrigues(rvec, R);
  for (int i = 0; i < 9; ++i) p.rotation[i] = static_cast<float>(R.val[i]);
  p.translation = {static_cast<float>(tvec.at<double>(0)), static_cast<float>(tvec.at<double>(1)),
                   static_cast<float>(tvec.at<double>(2))};
  return p;
}

// Queues an event whatever the old value was, so it must be called only on an actual change.
void CameraArTracker::setTracked(State& s, bool on) {
  s.tracked = on;
  events_.push_back({s.target.name, on});
}

void CameraArTracker::unlock(State& s) {
  s.locked = false;
  s.points.clear();
  s.refPoints.clear();
}

void CameraArTracker::refine(const State& s, const cv::Mat& gray, cv::Mat& H) const {
  if (H.empty()) return;
  std::vector<cv::Point2f> outline;
  cv::perspectiveTransform(s.target.corners, outline, H);
  cv::Rect box = (cv::boundingRect(outline) + cv::Size(16, 16)) - cv::Point(8, 8);
  box &= cv::Rect(0, 0, gray.cols, gray.rows);
  if (box.width < 16 || box.height < 16) return;
  // Aligned at most ~160 px a side: a finer grid costs more than it places better.
  const double reduce = std::min(1.0, 160.0 / std::max(1.0, cv::norm(outline[1] - outline[0])));
  cv::Size size(std::max(8, cvRound(box.width * reduce)), std::max(8, cvRound(box.height * reduce)));
  cv::Mat frameBox = gray(box);
  if (size != box.size()) {
    cv::Mat small;
    cv::resize(frameBox, small, size, 0, 0, cv::INTER_AREA);
    frameBox = small;
  }
  // Frame pixels to the box's, pixel centres as resize() places them.
  const double fx = double(size.width) / box.width, fy = double(size.height) / box.height;
  cv::Matx33d toBox(fx, 0, fx * (0.5 - box.x) - 0.5, 0, fy, fy * (0.5 - box.y) - 0.5, 0, 0, 1);
  // The picture's level nearest the tag's size in the box, so that the warp does not alias.
  double side = cv::norm(outline[1] - outline[0]) * fx / s.target.gray.cols;
  int level = side < 0.3 ? 2 : side < 0.6 ? 1 : 0;
  double up = std::pow(2.0, level);
  cv::Matx33d fromLevel(up, 0, 0, 0, up, 0, 0, 0, 1);
  cv::Mat T = cv::Mat(toBox) * H * cv::Mat(fromLevel);
  cv::Mat warped;
  cv::warpPerspective(s.pyramid[static_cast<size_t>(level)], warped, T, size, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  // Every pixel of the tag, not its corners only: the outline a little inside, so that
  // the background at its edge does not count.
  cv::Mat mask = cv::Mat::zeros(size, CV_8UC1);
  std::vector<cv::Point2f> inBox;
  cv::perspectiveTransform(outline, inBox, cv::Mat(toBox));
  std::vector<cv::Point> poly;
  cv::Point2f centre = (inBox[0] + inBox[1] + inBox[2] + inBox[3]) * 0.25f;
  for (auto& c : inBox) poly.emplace_back(centre + (c - centre) * 0.95f);
  cv::fillConvexPoly(mask, poly, cv::Scalar(255));
  // The warp from the picture as placed to the frame. The correlation it maximises does
  // not care for the print's brightness and contrast against the camera's.
  const cv::TermCriteria until(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 10, 1e-4);
  cv::Mat W = cv::Mat::eye(3, 3, CV_32F);
  try {
    cv::findTransformECC(warped, frameBox, W, cv::MOTION_HOMOGRAPHY, until, mask, 3);
    // A thumb or a glare over the tag pulls the fit; the pixels that still disagree
    // after it (normalised, smoothed) are left out and the fit is made again.
    cv::Mat back, a, b;
    cv::warpPerspective(frameBox, back, W, size, cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
    warped.convertTo(a, CV_32F);
    back.convertTo(b, CV_32F);
    cv::Scalar am, as, bm, bs;
    cv::meanStdDev(a, am, as, mask);
    cv::meanStdDev(b, bm, bs, mask);
    cv::Mat diff = cv::abs((a - am[0]) / std::max(1.0, as[0]) - (b - bm[0]) / std::max(1.0, bs[0]));
    cv::GaussianBlur(diff, diff, cv::Size(0, 0), 2.0);
    cv::Mat off = (diff > 0.8) & mask;
    if (cv::countNonZero(off) > cv::countNonZero(mask) / 100) {
      cv::dilate(off, off, cv::Mat(), cv::Point(-1, -1), 3);
      mask.setTo(0, off);
      cv::findTransformECC(warped, frameBox, W, cv::MOTION_HOMOGRAPHY, until, mask, 3);
    }
  } catch (const cv::Exception&) {
    return;  // no convergence (a blurred or mostly hidden tag): the homography as it came
  }
  cv::Mat W64;
  W.convertTo(W64, CV_64F);
  cv::Mat R = cv::Mat(toBox).inv() * W64 * cv::Mat(toBox) * H;
  if (std::abs(R.at<double>(2, 2)) < 1e-12) return;
  H = R / R.at<double>(2, 2);
}

void CameraArTracker::lock(State& s, const Detection& d, const cv::Mat& gray) {
  cv::Mat H = d.homography.clone();
  refine(s, gray, H);
  s.refPoints = d.targetPoints;
  s.points = d.framePoints;
  // The matched keypoints' frame places, as the refined homography puts them: their
  // flow then starts from where the picture is, not where a keypoint found it.
  if (!s.refPoints.empty()) cv::perspectiveTransform(s.refPoints, s.points, H);
  cv::perspectiveTransform(s.target.corners, s.corners, H);
  // Add strong corners inside the outline: they follow better than ORB keypoints and
  // their picture positions come from the homography.
  cv::Mat mask = cv::Mat::zeros(gray.size(), CV_8UC1);
  std::vector<cv::Point> poly;
  cv::Point2f centre = (d.corners[0] + d.corners[1] + d.corners[2] + d.corners[3]) * 0.25f;
  for (auto& c : d.corners) poly.emplace_back(centre + (c - centre) * 0.9f);
  cv::fillConvexPoly(mask, poly, cv::Scalar(255));
  s.lockedAt = frame_;
  std::vector<cv::Point2f> extra;
  int want = std::max(0, options_.seedPoints - static_cast<int>(s.points.size()));
  if (want > 0) cv::goodFeaturesToTrack(gray, extra, want, 0.01, 5, mask);
  if (!extra.empty()) {
    std::vector<cv::Point2f> ref;
    cv::perspectiveTransform(extra, ref, H.inv());
    s.points.insert(s.points.end(), extra.begin(), extra.end());
    s.refPoints.insert(s.refPoints.end(), ref.begin(), ref.end());
  }
  s.lockPoints = static_cast<int>(s.points.size());
  s.locked = true;
}

bool CameraArTracker::follow(State& s, const cv::Mat& gray, bool& degraded) {
  degraded = false;
  if (!s.locked || prevGray_.empty() || prevGray_.size() != gray.size() || s.points.empty()) return false;
  std::vector<cv::Point2f> next;
  std::vector<unsigned char> status;
  std::vector<float> err;
  cv::calcOpticalFlowPyrLK(prevGray_, gray, s.points, next, status, err, cv::Size(15, 15), 3,
                           cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 20, 0.03));
  std::vector<cv::Point2f> ref, moved;
  for (size_t i = 0; i < next.size(); ++i) {
    if (!status[i]) continue;
    const auto& p = next[i];
    if (p.x < 0 || p.y < 0 || p.x >= gray.cols || p.y >= gray.rows) continue;
    ref.push_back(s.refPoints[i]);
    moved.push_back(p);
  }
  if (static_cast<int>(moved.size()) < options_.minTrackPoints) return false;
  std::vector<unsigned char> mask;
  cv::Mat H = cv::findHomography(ref, moved, cv::RANSAC, 3.0, mask, 500, 0.99);
  if (H.empty()) return false;
  std::vector<cv::Point2f> keptRef, kept;
  for (size_t i = 0; i < mask.size(); ++i)
    if (mask[i]) keptRef.push_back(ref[i]), kept.push_back(moved[i]);
  // Points that left the picture or slid onto the background disagree with the
  // homography; a lock needs both enough of them and most of them.
  if (static_cast<int>(kept.size()) < options_.minTrackPoints || kept.size() * 2 < moved.size()) return false;
  refine(s, gray, H);
  std::vector<cv::Point2f> corners;
  cv::perspectiveTransform(s.target.corners, corners, H);
  if (!detector_.plausible(corners, gray.size())) return false;
  // Weak: half the points it was locked with are gone, or a side changed length by
  // more than a fifth in one frame (a hand does not move a tag like that; a homography
  // pulled by points on the background does).
  degraded = static_cast<int>(kept.size()) * 2 < s.lockPoints;
  for (int i = 0; i < 4 && !degraded; ++i) {
    double before = cv::norm(s.corners[i] - s.corners[(i + 1) % 4]), now = cv::norm(corners[i] - corners[(i + 1) % 4]);
    degraded = std::abs(now - before) > 0.2 * std::max(before, 1.0);
  }
  s.refPoints = std::move(keptRef);
  // The points restart from where the refined fit puts them, so that the flow's own
  // drift does not add up from frame to frame.
  cv::perspectiveTransform(s.refPoints, s.points, H);
  s.corners = std::move(corners);
  return true;
}

void CameraArTracker::recheck(State& s, const FrameFeatures& features, const cv::Mat& gray) {
  ++stats_.rechecked;
  auto d = detector_.detect(features, s.target);
  if (!d) return;  // a detection can fail where the flow holds (blur, a thumb): keep the lock
  double side = 0, shift = 0;
  for (int i = 0; i < 4; ++i) {
    side += cv::norm(d->corners[i] - d->corners[(i + 1) % 4]) / 4;
    shift += cv::norm(d->corners[i] - s.corners[i]) / 4;
  }
  if (shift <= options_.recheckShift * side) {
    s.lockedAt = frame_;  // agreed: the next check is a full interval away
    return;
  }
  ++stats_.relocked;
  lock(s, *d, gray);
}

void CameraArTracker::process(const cv::Mat& frame) {
  if (frame.empty()) return;
  cv::Mat gray;
  if (frame.channels() == 1) gray = frame;
  else cv::cvtColor(frame, gray, frame.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
  ++frame_;
  stats_ = {};

  std::vector<State*> armedStates;
  for (auto& [name, s] : states_)
    if (s.armed) armedStates.push_back(&s);

  std::optional<FrameFeatures> features;
  auto frameFeatures = [&]() -> const FrameFeatures& {
    if (!features) features = detector_.features(gray);
    return *features;
  };
  std::map<State*, bool> seen;
  std::map<State*, Detection> detected;
  bool anyLocked = false;
  for (State* s : armedStates) {
    bool ok = false;
    if (s->tracked && s->locked) {
      ++stats_.followed;
      bool degraded = false;
      ok = follow(*s, gray, degraded);
      if (!ok) unlock(*s);
      else if (options_.recheckInterval > 0 && (degraded || (frame_ - s->lockedAt) % options_.recheckInterval == 0))
        recheck(*s, frameFeatures(), gray);
    }
    seen[s] = ok;
    anyLocked = anyLocked || ok;
  }

  // Which targets to search for on this frame: a tracked target that just lost its
  // lock and a target being confirmed at once, the others every frame while nothing
  // is locked and every searchInterval frames otherwise.
  std::vector<State*> search;
  for (State* s : armedStates) {
    if (seen[s]) continue;
    bool urgent = s->tracked || s->hits > 0;
    if (urgent || !anyLocked || frame_ % options_.searchInterval == 0) search.push_back(s);
  }
  for (State* s : search) {
    ++stats_.searched;
    auto d = detector_.detect(frameFeatures(), s->target);
    if (!d) continue;
    seen[s] = true;
    if (s->tracked) lock(*s, *d, gray);
    else detected[s] = std::move(*d);
  }

  for (State* s : armedStates) {
    if (s->tracked) {
      s->misses = seen[s] ? 0 : s->misses + 1;
      if (s->misses >= options_.lostAfter) {
        setTracked(*s, false);
        s->misses = s->hits = 0;
        unlock(*s);
      }
    } else if (seen[s]) {
      // "Found" needs consecutive detections: optical flow would also follow a
      // region that a single false detection picked.
      if (++s->hits >= options_.foundAfter) {
        s->hits = 0;
        s->misses = 0;
        setTracked(*s, true);
        lock(*s, detected[s], gray);
      }
    } else {
      s->hits = 0;
    }
  }
  prevGray_ = gray.clone();
}

}  // namespace horror
