// The QR reader for scripts, tests and the terminal: a code is held in front of the
// camera from outside (`qr "TEXT"`). Like the camera scanner, it decodes only while
// scanning is on; a code shown while scanning is off is not read. Each shown code
// is decoded on exactly one frame (the next sample phase), as a phone passes a
// printed code through the picture.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/services/QrReader.h"

namespace horror {

class SimulatedQrReader : public QrReader, public System {
 public:
  void setScanning(bool on) override;
  bool scanning() const override { return scanning_; }
  std::vector<std::string> poll() override;
  bool sees(const std::string& text) const override;

  // The code shown to the camera for the next frame.
  void show(const std::string& text) { pending_ = text; }

  // Decodes the pending code into the frame's texts, when scanning.
  void sample(Engine&) override;

 private:
  bool scanning_ = false;
  std::optional<std::string> pending_;
  std::vector<std::string> last_;    // texts of the last scanned frame
  std::vector<std::string> queued_;  // texts since the last poll()
};

// Provides a simulated reader as the engine's QrReader, and its frame step.
std::shared_ptr<SimulatedQrReader> installSimulatedQrReader(Engine& engine);

}  // namespace horror
