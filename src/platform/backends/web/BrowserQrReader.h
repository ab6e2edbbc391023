// QR codes on the browser camera's frames, read by zbar compiled to WebAssembly (the
// zbar of the native scanner; zxing-cpp and the finder-square second looks are native
// only). Scanning turns the camera on; a frame is decoded in the sample phase, at most
// ten a second (a decode costs milliseconds on the page's one main thread), and the
// texts reach poll() and sees() at once.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/services/QrReader.h"
#include "platform/backends/web/BrowserCamera.h"

namespace horror {

class Log;

class BrowserQrReader : public QrReader, public System {
 public:
  BrowserQrReader(std::shared_ptr<BrowserCamera> camera, Log& log);
  ~BrowserQrReader() override;
  BrowserQrReader(const BrowserQrReader&) = delete;
  BrowserQrReader& operator=(const BrowserQrReader&) = delete;

  void setScanning(bool on) override;
  bool scanning() const override { return scanning_; }
  std::vector<std::string> poll() override;
  bool sees(const std::string& text) const override;

  void sample(Engine&) override;

  // The texts of the QR codes in a grey picture.
  std::vector<std::string> decode(const GreyFrame& frame);

 private:
  std::shared_ptr<BrowserCamera> camera_;
  Log& log_;
  void* scanner_ = nullptr;  // zbar_image_scanner_t
  bool scanning_ = false;
  double lastDecode_ = -1;  // page time of the last decode, in ms
  long seen_ = 0;  // the camera's last frame taken
  std::vector<std::string> last_;    // texts of the last decoded frame
  std::vector<std::string> queued_;  // texts since the last poll()
};

}  // namespace horror
