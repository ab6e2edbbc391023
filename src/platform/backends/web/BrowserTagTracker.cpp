#include "platform/backends/web/BrowserTagTracker.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <opencv2/core/utility.hpp>

#include "platform/services/Log.h"

namespace horror {

namespace {
// A tag picture's bytes through SDL_image, as BGR for the tracker (which keeps its own
// grey copy); empty, with why in `error`, when they are no picture.
cv::Mat decodePicture(const std::vector<std::uint8_t>& bytes, std::string& error) {
  SDL_Surface* loaded = IMG_Load_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
  SDL_Surface* bgr = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_BGR24, 0) : nullptr;
  if (loaded) SDL_FreeSurface(loaded);
  if (!bgr) {
    error = SDL_GetError();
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
#ifdef __EMSCRIPTEN_PTHREADS__
  // OpenCV's parallel loops run on workers of its own, which it starts on first use: one
  // per core the browser reports by default, each a thread from the page's pool
  // (-sPTHREAD_POOL_SIZE), which the database, HTTP and tracker workers share; so four
  // at most (three workers beside the calling thread).
  cv::setNumThreads(static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)));
#endif
  std::vector<Picture> pictures;
  for (auto& file : CameraArTracker::targetFiles(dir)) {
    std::ifstream in(file, std::ios::binary);
    Picture p{file.stem().string(), file.string(),
              std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
    names_.insert(p.name);
    pictures.push_back(std::move(p));
  }
  if (pictures.empty()) engine.log().write("camera: no tag pictures in " + dir);
  tracker_.setIntrinsics(CameraIntrinsics::fromSettings(engine.settings(), engine.log()));
#ifdef __EMSCRIPTEN_PTHREADS__
  worker_ = std::thread([this, pictures = std::move(pictures), width]() mutable { work(std::move(pictures), width); });
#else
  prepare(std::move(pictures), width);
  takePrepared(engine);
#endif
}

void BrowserTagTracker::prepare(std::vector<Picture> pictures, double widthMetres) {
  std::set<std::string> made;
  std::vector<std::string> lines;
  for (auto& p : pictures) {
    std::string error;
    cv::Mat picture = decodePicture(p.bytes, error);
    if (picture.empty()) {
      lines.push_back("camera: cannot read tag picture " + p.file + " (" + error + ")");
      continue;
    }
    tracker_.addTarget(p.name, picture, widthMetres);
    made.insert(p.name);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  prepared_ = std::move(made);
  prepareLog_ = std::move(lines);
}

void BrowserTagTracker::takePrepared(Engine& engine) {
  if (namesFinal_) return;
  std::set<std::string> made;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!prepared_) return;
    made = *prepared_;
    for (auto& line : prepareLog_) engine.log().write(line);
    prepareLog_.clear();
  }
  namesFinal_ = true;
  // A file that was no picture names no tag: armed before this, it is let go.
  for (auto it = armed_.begin(); it != armed_.end();) it = made.count(*it) ? std::next(it) : armed_.erase(it);
  names_ = std::move(made);
  camera_->want(BrowserCamera::User::Tracker, !armed_.empty());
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
  takePrepared(engine);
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
  for (auto& name : tracker_.targetNames())
    if (tracker_.tracked(name)) now[name] = tracker_.pose(name);
  std::lock_guard<std::mutex> lock(mutex_);
  events_.insert(events_.end(), events.begin(), events.end());
  // A tag disarmed since the frame was handed over stays untracked.
  for (auto& [name, on] : arms_)
    if (!on) now.erase(name);
  tracked_ = std::move(now);
}

void BrowserTagTracker::work(std::vector<Picture> pictures, double widthMetres) {
  prepare(std::move(pictures), widthMetres);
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
