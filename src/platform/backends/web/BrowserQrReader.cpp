/*
 * Turns grey camera frames into QR texts with one zbar scanner kept for the reader's lifetime.
 * While scanning is on, sample() takes a new frame from the shared camera and decodes it. The
 * result goes two ways: it replaces the texts sees() searches and is appended to the queue poll()
 * empties.
 */
#include "platform/backends/web/BrowserQrReader.h"

#include <emscripten.h>
#include <zbar.h>

#include <algorithm>
#include <utility>

#include "platform/services/Log.h"

namespace horror {

namespace {
constexpr double kDecodeEveryMs = 100;

zbar::zbar_image_scanner_t* zbarScanner(void* p) { return static_cast<zbar::zbar_image_scanner_t*>(p); }

// clang-format off
EM_JS(void, jsQrDecodeTime, (double ms), {
  // The acceptance run and the figures read it; nothing in the page depends on it.
  Module.horrorQrDecodeMs = (Module.horrorQrDecodeMs || []).concat([ms]).slice(-100);
});
// clang-format on
}  // namespace

BrowserQrReader::BrowserQrReader(std::shared_ptr<BrowserCamera> camera, Log& log)
    : camera_(std::move(camera)), log_(log) {
  auto* s = zbar::zbar_image_scanner_create();
  // QR only: the other symbologies cost time and could read noise as a bar code.
  zbar::zbar_image_scanner_set_config(s, zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
  zbar::zbar_image_scanner_set_config(s, zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
  scanner_ = s;
}

BrowserQrReader::~BrowserQrReader() {
  // The camera is shared and may outlive this reader, so the Scanner request must be withdrawn
  // here or the stream would keep running.
  camera_->want(BrowserCamera::User::Scanner, false);
  zbar::zbar_image_scanner_destroy(zbarScanner(scanner_));
}

void BrowserQrReader::setScanning(bool on) {
  if (on == scanning_) return;
  scanning_ = on;
  camera_->want(BrowserCamera::User::Scanner, on);
  // sees() turns false at once, while texts already queued still reach the next poll().
  if (!on) last_.clear();
  log_.write(on ? "camera: scanning for QR codes" : "camera: scanning stopped");
}

std::vector<std::string> BrowserQrReader::poll() { return std::exchange(queued_, {}); }

bool BrowserQrReader::sees(const std::string& text) const {
  return std::find(last_.begin(), last_.end(), text) != last_.end();
}

std::vector<std::string> BrowserQrReader::decode(const GreyFrame& frame) {
  std::vector<std::string> out;
  zbar::zbar_image_t* image = zbar::zbar_image_create();
  // Y800 is one grey byte per pixel, the layout of GreyFrame.
  zbar::zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
  zbar::zbar_image_set_size(image, static_cast<unsigned>(frame.width), static_cast<unsigned>(frame.height));
  // zbar reads the pixels during the scan only; the frame owns them.
  zbar::zbar_image_set_data(image, frame.pixels.data(), frame.pixels.size(), nullptr);
  if (zbar::zbar_scan_image(zbarScanner(scanner_), image) > 0) {
    for (const zbar::zbar_symbol_t* s = zbar::zbar_image_first_symbol(image); s; s = zbar::zbar_symbol_next(s))
      if (zbar::zbar_symbol_get_type(s) == zbar::ZBAR_QRCODE)
        out.emplace_back(zbar::zbar_symbol_get_data(s), zbar::zbar_symbol_get_data_length(s));
  }
  zbar::zbar_image_destroy(image);
  return out;
}

void BrowserQrReader::sample(Engine&) {
  if (!scanning_) return;
  const double now = emscripten_get_now();
  // Tested before newest(), so a frame arriving too early is not marked as seen: after a decode at
  // 1000 ms, a call at 1060 returns and one at 1100 goes on. The initial -1 lets the first frame
  // through.
  if (lastDecode_ >= 0 && now - lastDecode_ < kDecodeEveryMs) return;
  const GreyFrame* frame = camera_->newest(seen_);
  if (!frame) return;
  lastDecode_ = now;
  last_ = decode(*frame);
  jsQrDecodeTime(emscripten_get_now() - now);
  // A code staying in view is queued again by each decode, so one poll() can return the same text
  // several times.
  queued_.insert(queued_.end(), last_.begin(), last_.end());
}

}  // namespace horror
