#include "platform/simulated/SimulatedQrReader.h"

#include <algorithm>

#include "platform/script/Script.h"

namespace horror {

void SimulatedQrReader::setScanning(bool on) {
  scanning_ = on;
  if (!on) last_.clear();
}

std::vector<std::string> SimulatedQrReader::poll() {
  std::vector<std::string> out;
  out.swap(queued_);
  return out;
}

bool SimulatedQrReader::sees(const std::string& text) const {
  return std::find(last_.begin(), last_.end(), text) != last_.end();
}

void SimulatedQrReader::sample(Engine&) {
  last_.clear();
  if (pending_ && scanning_) {
    last_.push_back(*pending_);
    queued_.push_back(*pending_);
  }
  pending_.reset();
}

std::shared_ptr<SimulatedQrReader> installSimulatedQrReader(Engine& engine) {
  auto reader = std::make_shared<SimulatedQrReader>();
  engine.provide<QrReader>(reader);
  engine.addSystem(reader);
  return reader;
}

namespace {
// `qr "TEXT"`: holds a QR code with this text in front of the camera for one frame,
// then plays that frame so that the next line sees the scene's answer.
[[maybe_unused]] const bool registered =
    ScriptCommands::global().add({"qr", 1, 1, "qr \"TEXT\"   (a QR code in front of the camera for one frame)",
                                  [](ScriptHost& h, const ScriptLine& l) -> StepResult {
                                    auto* reader = dynamic_cast<SimulatedQrReader*>(h.engine().service<QrReader>());
                                    if (!reader) return std::string("the QR reader is not simulated");
                                    reader->show(l.args[0]);
                                    return std::nullopt;
                                  },
                                  {},
                                  true});
}  // namespace

}  // namespace horror
