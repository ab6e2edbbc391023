// Feeds camera frames to the tag tracker and the QR scanner, in the engine's sample
// phase (before any component runs). The found/lost events of a frame reach the scene
// on the next one: the ArTargetSystem that applies them was added to the engine earlier
// and samples first.
// A frame wider than 640 px is scaled down to 640 px wide first: the tracker's
// settings and speed are for that size. A source that fails (no device, unreadable
// file, end of a video) writes one log line and is dropped; the game and its scene
// go on, without camera frames.
//
// The script command `camera SOURCE` opens a source at that point of a script (its
// clock starts there): through the installed CameraSystem, or, the first time, by
// installing the camera in place of the simulated tracker and QR reader.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/core/Engine.h"
#include "platform/services/CameraPicture.h"
#include "platform/backends/opencv/CameraArTracker.h"
#include "platform/backends/opencv/CameraSource.h"
#include "platform/backends/opencv/QrScanner.h"
#include "platform/backends/opencv/Torch.h"

namespace horror {

class CameraSystem : public System {
 public:
  // `picture` (may be null) gets every frame, for drawing behind the scene.
  CameraSystem(std::shared_ptr<CameraArTracker> tracker, std::shared_ptr<QrScanner> qr,
               std::shared_ptr<CameraPicture> picture = nullptr);

  // Replaces the source; a failure to open is logged the same way and leaves none.
  // Answers the logged line on failure, empty on success.
  std::string open(Engine& engine, const std::string& where, double fps);
  // Replaces the source by one already opened.
  void open(Engine& engine, std::unique_ptr<CameraSource> source);
  bool hasSource() const { return source_ != nullptr; }
  long framesProcessed() const { return frames_; }

  void sample(Engine& engine) override;

 private:
  void close();
  std::shared_ptr<CameraArTracker> tracker_;
  std::shared_ptr<QrScanner> qr_;
  std::shared_ptr<CameraPicture> picture_;
  std::unique_ptr<CameraSource> source_;
  std::unique_ptr<Torch> torch_;
  double openedAt_ = -1;
  long frames_ = 0;
};

// Builds the camera tracker for `where` (see CameraSource.h) with the tags of the
// setting "ar_targets_dir" (default: the game's scenes/assets/tags), printed
// "ar_target_width_mm" wide (default 150), and provides it as the engine's
// ArTracker, its QrScanner as the QrReader, and the frame feed as a system.
// Settings: "camera_fps" (frames per second of picture folders, default 30); the
// intrinsics for tag poses: "camera_calibration" (an OpenCV calibration file) or
// "camera_fov" (horizontal field of view in degrees, default 60); "qr_budget_ms" (the
// QR scanner's time per frame, default 30; 0: no limit). Every frame also goes to the
// engine's CameraPicture, which the renderer draws behind AR and QR scenes.
// Installed under a running scene, the tags armed on the tracker it replaces stay
// armed, the torch stays as it was, a QR scan goes on, and the scene's image targets
// start from the camera's state (nothing in view yet).
std::shared_ptr<CameraSystem> installCamera(Engine& engine, const std::string& where);

// What `camera SOURCE` does: opens `where` through the installed CameraSystem, or
// installs the camera with it. On failure: the logged line; the first time, the
// simulated tracker and QR reader are then kept.
std::optional<std::string> openCamera(Engine& engine, const std::string& where);

}  // namespace horror
