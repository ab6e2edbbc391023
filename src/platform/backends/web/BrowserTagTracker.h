// The AR tracker of the web build: the native tag tracker (CameraArTracker, OpenCV
// compiled to WebAssembly by scripts/setup-web.sh) on the browser camera's frames. The
// tag pictures are decoded by SDL_image (the web build's OpenCV has no image codecs)
// from the setting "ar_targets_dir" (default: the packed scenes/assets/tags). A tag
// armed turns the camera on; the last one disarmed lets it go. Each sample puts the
// video's newest frame on screen (the CameraPicture) and hands a new frame to the
// tracker.
//
// A detection costs tens of milliseconds in WebAssembly, so with threads the tracker
// runs on a worker of its own: the page's frame goes on, a frame that arrives while
// the worker is busy is skipped, and what the worker last saw (found and lost events,
// tracked tags, their poses) is read from a snapshot it publishes after each frame.
// Arming reaches the worker with its next frame. Without threads each frame is tracked
// in the sample phase. The torch is the browser camera's, switched on the main thread.
//
// Making the tags into targets (decoding the pictures, their features and pyramids)
// takes about half a second at a phone's speed: the worker does it first, so the page's
// first frame does not wait for it; the files are read on the main thread (the page's
// files live there). Until it is done the tags are known by their files' names.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/services/ArTracker.h"
#include "platform/backends/opencv/CameraArTracker.h"
#include "platform/backends/web/BrowserCamera.h"

namespace horror {

class BrowserTagTracker : public ArTracker, public System {
 public:
  BrowserTagTracker(std::shared_ptr<BrowserCamera> camera, Engine& engine);
  ~BrowserTagTracker() override;
  BrowserTagTracker(const BrowserTagTracker&) = delete;
  BrowserTagTracker& operator=(const BrowserTagTracker&) = delete;

  void arm(const std::string& target, bool on) override;
  bool armed(const std::string& target) const override { return armed_.count(target) > 0; }
  bool tracked(const std::string& target) const override;
  std::vector<ArEvent> poll() override;
  std::optional<TagPose> pose(const std::string& target) const override;
  void setTorch(bool on) override;
  bool torch() const override { return torch_; }

  void sample(Engine& engine) override;

 private:
  struct Picture {
    std::string name;
    std::string file;
    std::vector<std::uint8_t> bytes;
  };
  // Decodes the pictures into the tracker's targets: on the worker, or inline without threads.
  void prepare(std::vector<Picture> pictures, double widthMetres);
  void track(const GreyFrame& frame);  // on the worker, or inline without threads
  void work(std::vector<Picture> pictures, double widthMetres);
  void takePrepared(Engine& engine);  // the targets made: the names and lines they left

  std::shared_ptr<BrowserCamera> camera_;
  std::set<std::string> names_;  // the tags the tracker knows (their files' until prepared)
  bool namesFinal_ = false;
  std::set<std::string> armed_;  // as the scene set them (the main thread's view)
  bool torch_ = false;
  long seen_ = 0;  // the camera's last frame handed over

  CameraArTracker tracker_;  // the worker's alone while it runs

  mutable std::mutex mutex_;  // guards everything below
  std::condition_variable wake_;
  std::vector<std::pair<std::string, bool>> arms_;  // for the tracker, in order
  GreyFrame pending_;
  bool hasPending_ = false, stop_ = false;
  std::vector<ArEvent> events_;
  std::map<std::string, std::optional<TagPose>> tracked_;  // the snapshot: tracked tags, their poses
  std::optional<std::set<std::string>> prepared_;  // the targets made, once they are
  std::vector<std::string> prepareLog_;             // the lines for the log they left
  std::thread worker_;
};

}  // namespace horror
