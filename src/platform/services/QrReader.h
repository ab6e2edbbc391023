// The QR code service: texts decoded from the camera picture. A QR camera scene
// turns scanning on while it is open (decoding costs a few milliseconds a frame, tens
// of them on a frame with a damaged code) and polls the texts; a text equal to the
// mission's QR target is the tag placed at the mission point. Backend: zxing-cpp and
// zbar on the camera frames (opencv/QrScanner).
#pragma once

#include <string>
#include <vector>

namespace horror {

class QrReader {
 public:
  virtual ~QrReader() = default;
  virtual void setScanning(bool on) = 0;
  virtual bool scanning() const = 0;
  // Texts decoded since the last call, in frame order (a code seen on several frames
  // comes once per frame).
  virtual std::vector<std::string> poll() = 0;
  // Whether the last scanned frame showed a code with exactly this text.
  virtual bool sees(const std::string& text) const = 0;
};

}  // namespace horror
