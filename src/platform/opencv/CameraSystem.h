// Feeds camera frames to the tag tracker and the QR scanner, in the engine's sample
// phase (before any component runs, so found/lost reach the scene in the same frame).
// A frame wider than 640 px is scaled down to 640 px wide first: the tracker's
// settings and speed are for that size. A source that fails (no device, unreadable
// file, end of a video) writes one log line and is dropped; the game and its scene
// go on, without camera frames.
#pragma once

#include <memory>
#include <string>

#include "platform/Engine.h"
#include "platform/opencv/CameraArTracker.h"
#include "platform/opencv/CameraSource.h"
#include "platform/opencv/QrScanner.h"

namespace horror {

class CameraSystem : public System {
 public:
  CameraSystem(std::shared_ptr<CameraArTracker> tracker, std::shared_ptr<QrScanner> qr);

  // Replaces the source; a failure to open is logged the same way and leaves none.
  void open(Engine& engine, const std::string& where, double fps);
  bool hasSource() const { return source_ != nullptr; }
  long framesProcessed() const { return frames_; }

  void sample(Engine& engine) override;

 private:
  std::shared_ptr<CameraArTracker> tracker_;
  std::shared_ptr<QrScanner> qr_;
  std::unique_ptr<CameraSource> source_;
  std::unique_ptr<Torch> torch_;
  double openedAt_ = -1;
  long frames_ = 0;
};

// Builds the camera tracker for `where` (see CameraSource.h) with the tags of the
// setting "ar_targets_dir" (default: the game's scenes/assets/tags), printed
// "ar_target_width_mm" wide (default 150), and provides it as the engine's
// ArTracker, its QrScanner as the QrReader, and the frame feed as a system.
// Settings: "camera_fps" (frames per second of picture folders, default 30).
std::shared_ptr<CameraSystem> installCamera(Engine& engine, const std::string& where);

}  // namespace horror
