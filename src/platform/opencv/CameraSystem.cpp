/*
 * Connects a camera source to the tag tracker and the QR scanner. installCamera builds the parts,
 * registers them with the engine and opens the source; from then on sample pulls at most one frame
 * per call, makes it grey and small, and hands the same picture to both. Without a source, sample
 * does nothing until open succeeds again.
 */
#include "platform/opencv/CameraSystem.h"

#include <filesystem>
#include <opencv2/imgproc.hpp>

#include "platform/opencv/Torch.h"

namespace horror {

CameraSystem::CameraSystem(std::shared_ptr<CameraArTracker> tracker, std::shared_ptr<QrScanner> qr)
    : tracker_(std::move(tracker)), qr_(std::move(qr)) {}

void CameraSystem::open(Engine& engine, const std::string& where, double fps) {
  std::string error;
  // The tracker holds a plain pointer to the torch, so it is detached before the torch is
  // destroyed.
  tracker_->setTorchControl(nullptr);
  torch_.reset();
  source_ = openCameraSource(where, fps, error);
  if (!source_) {
    engine.log().write(error);
    return;
  }
  openedAt_ = engine.clock().time();
  torch_ = std::make_unique<Torch>(source_->device(), &engine.log());
  tracker_->setTorchControl(torch_.get());
  engine.log().write("camera: " + source_->describe());
}

void CameraSystem::sample(Engine& engine) {
  if (!source_) return;
  // Sources are asked by seconds since opening, so a source opened at 12 s is asked for 0.5 at
  // 12.5 s.
  auto next = source_->next(engine.clock().time() - openedAt_);
  if (!next.error.empty()) {
    engine.log().write(next.error);
    tracker_->setTorchControl(nullptr);
    source_.reset();
    return;
  }
  if (next.frame.empty()) return;
  cv::Mat gray;
  if (next.frame.channels() == 1) gray = next.frame;
  else cv::cvtColor(next.frame, gray, next.frame.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
  // The height follows the width in whole numbers: 1280 x 720 becomes 640 x 360. Smaller frames
  // are not enlarged.
  if (gray.cols > 640) cv::resize(gray, gray, cv::Size(640, gray.rows * 640 / gray.cols), 0, 0, cv::INTER_AREA);
  tracker_->process(gray);
  if (qr_) qr_->process(gray);
  ++frames_;
}

std::shared_ptr<CameraSystem> installCamera(Engine& engine, const std::string& where) {
  auto tracker = std::make_shared<CameraArTracker>();
  std::string dir = engine.settings().get("ar_targets_dir");
  if (dir.empty()) dir = (std::filesystem::path(HORROR_SOURCE_DIR) / "scenes" / "assets" / "tags").string();
  double width = engine.settings().getInt("ar_target_width_mm", 150) / 1000.0;
  if (tracker->addTargetsFrom(dir, width) == 0) engine.log().write("camera: no tag pictures in " + dir);
  auto qr = std::make_shared<QrScanner>();
  auto system = std::make_shared<CameraSystem>(tracker, qr);
  engine.provide<ArTracker>(tracker);
  engine.provide<CameraArTracker>(tracker);
  engine.provide<QrReader>(qr);
  engine.addSystem(system);
  system->open(engine, where, engine.settings().getInt("camera_fps", 30));
  return system;
}

}  // namespace horror
