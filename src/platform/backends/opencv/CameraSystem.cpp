#include "platform/backends/opencv/CameraSystem.h"
#include "platform/core/DataFolder.h"

#include <filesystem>
#include <opencv2/imgproc.hpp>

#include "platform/components/ArTargetSystem.h"
#include "platform/backends/opencv/Torch.h"
#include "platform/script/Script.h"

namespace horror {

CameraSystem::CameraSystem(std::shared_ptr<CameraArTracker> tracker, std::shared_ptr<QrScanner> qr)
    : tracker_(std::move(tracker)), qr_(std::move(qr)) {}

void CameraSystem::close() {
  tracker_->setTorchControl(nullptr);
  torch_.reset();
  source_.reset();
}

std::string CameraSystem::open(Engine& engine, const std::string& where, double fps) {
  // The old source goes first: the new one may be the same webcam.
  close();
  std::string error;
  auto source = openCameraSource(where, fps, error);
  if (!source) {
    engine.log().write(error);
    return error;
  }
  open(engine, std::move(source));
  return {};
}

void CameraSystem::open(Engine& engine, std::unique_ptr<CameraSource> source) {
  close();
  source_ = std::move(source);
  openedAt_ = engine.clock().time();
  torch_ = std::make_unique<Torch>(source_->device(), &engine.log());
  tracker_->setTorchControl(torch_.get());
  engine.log().write("camera: " + source_->describe());
  // A torch switched on before keeps burning on the new camera.
  if (tracker_->torch()) torch_->set(true);
}

void CameraSystem::sample(Engine& engine) {
  if (!source_) return;
  auto next = source_->next(engine.clock().time() - openedAt_);
  if (!next.error.empty()) {
    engine.log().write(next.error);
    close();
    return;
  }
  if (next.frame.empty()) return;
  cv::Mat gray;
  if (next.frame.channels() == 1)
    gray = next.frame;
  else
    cv::cvtColor(next.frame, gray, next.frame.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
  if (gray.cols > 640) cv::resize(gray, gray, cv::Size(640, gray.rows * 640 / gray.cols), 0, 0, cv::INTER_AREA);
  tracker_->process(gray);
  if (qr_) qr_->process(gray);
  ++frames_;
}

namespace {

double folderFps(Engine& engine) { return engine.settings().getInt("camera_fps", 30); }

// The camera tracker, QR scanner and frame feed in place of whatever the engine had.
std::shared_ptr<CameraSystem> install(Engine& engine) {
  auto tracker = std::make_shared<CameraArTracker>();
  std::string dir = engine.settings().get("ar_targets_dir");
  if (dir.empty()) dir = (DataFolder::get().scenes() / "assets" / "tags").string();
  double width = engine.settings().getInt("ar_target_width_mm", 150) / 1000.0;
  if (tracker->addTargetsFrom(dir, width) == 0) engine.log().write("camera: no tag pictures in " + dir);
  auto qr = std::make_shared<QrScanner>();
  // A live camera must not stall the frame on a hard code; scripted runs keep decoding in the frame.
  if (engine.clock().mode() == Clock::Mode::Real) qr->setBackground(true);
  // The scene armed its targets and set the torch and the scan on the backends replaced here.
  if (ArTracker* before = engine.service<ArTracker>()) {
    for (auto& name : tracker->targetNames())
      if (before->armed(name)) tracker->arm(name, true);
    tracker->setTorch(before->torch());
  }
  if (QrReader* before = engine.service<QrReader>()) qr->setScanning(before->scanning());
  auto system = std::make_shared<CameraSystem>(tracker, qr);
  engine.provide<ArTracker>(tracker);
  engine.provide<CameraArTracker>(tracker);
  engine.provide<QrReader>(qr);
  engine.provide<CameraSystem>(system);
  engine.addSystem(system);
  resyncImageTargets(engine);
  return system;
}

}  // namespace

std::shared_ptr<CameraSystem> installCamera(Engine& engine, const std::string& where) {
  auto system = install(engine);
  system->open(engine, where, folderFps(engine));
  return system;
}

std::optional<std::string> openCamera(Engine& engine, const std::string& where) {
  if (CameraSystem* system = engine.service<CameraSystem>()) {
    std::string error = system->open(engine, where, folderFps(engine));
    if (!error.empty()) return error;
    return std::nullopt;
  }
  std::string error;
  auto source = openCameraSource(where, folderFps(engine), error);
  if (!source) {
    engine.log().write(error);
    return error;
  }
  install(engine)->open(engine, std::move(source));
  return std::nullopt;
}

namespace {
// `camera SOURCE`: the camera from this line on (a video's first frame now), then one
// frame, like the other input commands.
[[maybe_unused]] const bool registered = ScriptCommands::global().add(
    {"camera", 1, 1, "camera SOURCE   (webcam[:N], /dev/videoN, a video file or a folder of pictures, from now on)",
     [](ScriptHost& h, const ScriptLine& l) -> StepResult {
       if (auto error = openCamera(h.engine(), l.args[0])) return error;
       h.engine().step();
       return std::nullopt;
     }});
}  // namespace

}  // namespace horror
