#include "platform/backends/opencv/CameraSystem.h"
#include "platform/core/DataFolder.h"

#include <filesystem>
#include <opencv2/imgproc.hpp>

#include "platform/components/ArTargetSystem.h"
#include "platform/backends/opencv/Torch.h"
#include "platform/script/Script.h"

namespace horror {

CameraSystem::CameraSystem(std::shared_ptr<CameraArTracker> tracker, std::shared_ptr<QrScanner> qr,
                           std::shared_ptr<CameraPicture> picture)
    : tracker_(std::move(tracker)), qr_(std::move(qr)), picture_(std::move(picture)) {}

void CameraSystem::close() {
  // No source, no picture: the scene's own backdrop shows again.
  if (picture_) picture_->clear();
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
  tracker_->setTorchControl([torch = torch_.get()](bool on) { torch->set(on); });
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
  cv::Mat frame = next.frame;
  if (frame.cols > 640) cv::resize(frame, frame, cv::Size(640, frame.rows * 640 / frame.cols), 0, 0, cv::INTER_AREA);
  cv::Mat gray;
  if (frame.channels() == 1)
    gray = frame;
  else
    cv::cvtColor(frame, gray, frame.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
  if (picture_) {
    // The picture shown is the one the tracker saw, at its size: the outlines are in its pixels.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(frame.cols) * frame.rows * 4);
    cv::Mat out(frame.rows, frame.cols, CV_8UC4, rgba.data());
    int code = frame.channels() == 1 ? cv::COLOR_GRAY2RGBA : frame.channels() == 4 ? cv::COLOR_BGRA2RGBA : cv::COLOR_BGR2RGBA;
    cv::cvtColor(frame, out, code);
    picture_->set(std::move(rgba), frame.cols, frame.rows, engine.clock().time(), next.index);
  }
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
  tracker->setIntrinsics(CameraIntrinsics::fromSettings(engine.settings(), engine.log()));
  auto qr = std::make_shared<QrScanner>();
  qr->setBudget(engine.settings().getInt("qr_budget_ms", 30));
  // A live camera must not stall the frame on a hard code; scripted runs keep decoding in the frame.
  if (engine.clock().mode() == Clock::Mode::Real) qr->setBackground(true);
  // The scene armed its targets and set the torch and the scan on the backends replaced here.
  if (ArTracker* before = engine.service<ArTracker>()) {
    for (auto& name : tracker->targetNames())
      if (before->armed(name)) tracker->arm(name, true);
    tracker->setTorch(before->torch());
  }
  if (QrReader* before = engine.service<QrReader>()) qr->setScanning(before->scanning());
  auto picture = std::make_shared<CameraPicture>();
  auto system = std::make_shared<CameraSystem>(tracker, qr, picture);
  engine.provide<CameraPicture>(picture);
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
