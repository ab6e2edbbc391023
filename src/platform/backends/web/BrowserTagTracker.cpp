#include "platform/backends/web/BrowserTagTracker.h"

#include <algorithm>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <opencv2/core/utility.hpp>

#include "platform/services/Log.h"

namespace horror {

namespace {
// A tag picture through SDL_image, as BGR for the tracker (which keeps its own grey copy).
cv::Mat loadPicture(const std::string& file, Log& log) {
  SDL_Surface* loaded = IMG_Load(file.c_str());
  SDL_Surface* bgr = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_BGR24, 0) : nullptr;
  if (loaded) SDL_FreeSurface(loaded);
  if (!bgr) {
    log.write("camera: cannot read tag picture " + file + " (" + SDL_GetError() + ")");
    return {};
  }
  cv::Mat picture = cv::Mat(bgr->h, bgr->w, CV_8UC3, bgr->pixels, static_cast<std::size_t>(bgr->pitch)).clone();
  SDL_FreeSurface(bgr);
  return picture;
}
}  // namespace

BrowserTagTracker::BrowserTagTracker(std::shared_ptr<BrowserCamera> camera, Engine& engine)
    : camera_(std::move(camera)) {
  std::string dir = engine.settings().get("ar_targets_dir");
  if (dir.empty()) dir = "/scenes/assets/tags";
  double width = engine.settings().getInt("ar_target_width_mm", 150) / 1000.0;
  Log& log = engine.log();
#ifdef __EMSCRIPTEN_PTHREADS__
  // OpenCV's parallel loops run on workers of its own, which it starts on first use: one
  // per core the browser reports by default, each a thread from the page's pool
  // (-sPTHREAD_POOL_SIZE), which the database, HTTP and tracker workers share; so four
  // at most (three workers beside the calling thread).
  cv::setNumThreads(static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)));
#endif
  if (tracker_.addTargetsFrom(dir, width, [&log](const std::string& f) { return loadPicture(f, log); }) == 0)
    log.write("camera: no tag pictures in " + dir);
  for (auto& name : tracker_.targetNames()) names_.insert(name);
  tracker_.setIntrinsics(CameraIntrinsics::fromSettings(engine.settings(), engine.log()));
#ifdef __EMSCRIPTEN_PTHREADS__
  worker_ = std::thread([this] { work(); });
#endif
}

BrowserTagTracker::~BrowserTagTracker() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
  if (torch_) camera_->setTorch(false);
  if (!armed_.empty()) camera_->want(BrowserCamera::User::Tracker, false);
}

void BrowserTagTracker::arm(const std::string& target, bool on) {
  if (!names_.count(target)) return;  // an unknown name can never be recognised
  if (on == armed(target)) return;
  if (on)
    armed_.insert(target);
  else
    armed_.erase(target);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    arms_.emplace_back(target, on);
    if (!on) tracked_.erase(target);  // as natively: disarmed is not tracked
  }
  camera_->want(BrowserCamera::User::Tracker, !armed_.empty());
  // Without a worker the command is applied with the next frame, as it would be there.
}

bool BrowserTagTracker::tracked(const std::string& target) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return tracked_.count(target) > 0;
}

std::vector<ArEvent> BrowserTagTracker::poll() {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::exchange(events_, {});
}

std::optional<TagPose> BrowserTagTracker::pose(const std::string& target) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = tracked_.find(target);
  return it == tracked_.end() ? std::nullopt : it->second;
}

void BrowserTagTracker::setTorch(bool on) {
  torch_ = on;
  camera_->setTorch(on);
}

void BrowserTagTracker::sample(Engine& engine) {
  camera_->show(engine.clock().time());
  if (armed_.empty()) return;
  if (!worker_.joinable()) {
    if (const GreyFrame* frame = camera_->newest(seen_)) track(*frame);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (hasPending_) return;  // the worker is behind: this frame is skipped
  }
  const GreyFrame* frame = camera_->newest(seen_);
  if (!frame) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_ = *frame;
    hasPending_ = true;
  }
  wake_.notify_one();
}

void BrowserTagTracker::track(const GreyFrame& frame) {
  std::vector<std::pair<std::string, bool>> arms;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    arms.swap(arms_);
  }
  for (auto& [name, on] : arms) tracker_.arm(name, on);
  cv::Mat gray(frame.height, frame.width, CV_8UC1, const_cast<std::uint8_t*>(frame.pixels.data()));
  tracker_.process(gray);
  std::vector<ArEvent> events = tracker_.poll();
  std::map<std::string, std::optional<TagPose>> now;
  for (auto& name : names_)
    if (tracker_.tracked(name)) now[name] = tracker_.pose(name);
  std::lock_guard<std::mutex> lock(mutex_);
  events_.insert(events_.end(), events.begin(), events.end());
  // A tag disarmed since the frame was handed over stays untracked.
  for (auto& [name, on] : arms_)
    if (!on) now.erase(name);
  tracked_ = std::move(now);
}

void BrowserTagTracker::work() {
  GreyFrame frame;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || hasPending_; });
      if (stop_) return;
      std::swap(frame, pending_);
    }
    track(frame);
    std::lock_guard<std::mutex> lock(mutex_);
    hasPending_ = false;
  }
}

}  // namespace horror
