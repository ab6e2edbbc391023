#include "platform/backends/opencv/QrScanner.h"

#include <zbar.h>
// After zbar's header: zxing-cpp's Error.h defines macros named like zbar's classes.
#define ZX_USE_UTF8  // Result::text() as UTF-8, as zbar gives it
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include "platform/core/SerialWorker.h"
#include "platform/backends/opencv/QrGridReader.h"

using namespace zbar;  // in C++ the C interface sits in namespace zbar

namespace horror {

struct QrScanner::Impl {
  zbar_image_scanner_t* scanner = nullptr;
  QrGridReader grid;
  Impl() {
    scanner = zbar_image_scanner_create();
    // QR only: the other symbologies cost time and could read noise as a bar code.
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
  }
  ~Impl() { zbar_image_scanner_destroy(scanner); }
};

QrScanner::QrScanner() : impl_(std::make_unique<Impl>()) {}
QrScanner::~QrScanner() = default;

namespace {
std::vector<std::string> zxing(const cv::Mat& gray, const ZXing::DecodeHints& hints) {
  std::vector<std::string> out;
  ZXing::ImageView view(gray.data, gray.cols, gray.rows, ZXing::ImageFormat::Lum, static_cast<int>(gray.step));
  for (const auto& r : ZXing::ReadBarcodes(view, hints))
    if (r.isValid()) out.push_back(r.text());
  return out;
}

// A camera frame: QR only (other symbologies cost time and could read noise as a bar
// code), every line looked at; no rotated or downscaled retries, which matter to bar
// codes and to frames far larger than a camera's.
ZXing::DecodeHints frameHints() {
  ZXing::DecodeHints h;
  h.setFormats(ZXing::BarcodeFormat::QRCode).setTryHarder(true).setTryRotate(false).setTryDownscale(false);
  h.setBinarizer(ZXing::Binarizer::LocalAverage);
  return h;
}

// A clean drawing is black and white already, upright, and nothing but the code.
ZXing::DecodeHints drawnHints() {
  ZXing::DecodeHints h;
  h.setFormats(ZXing::BarcodeFormat::QRCode).setIsPure(true).setTryRotate(false).setTryDownscale(false);
  h.setBinarizer(ZXing::Binarizer::FixedThreshold);
  return h;
}

std::vector<std::string> scan(zbar_image_scanner_t* scanner, const cv::Mat& gray) {
  std::vector<std::string> out;
  zbar_image_t* image = zbar_image_create();
  zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
  zbar_image_set_size(image, static_cast<unsigned>(gray.cols), static_cast<unsigned>(gray.rows));
  // zbar only reads the buffer during the scan; no cleanup handler, the Mat owns it.
  zbar_image_set_data(image, gray.data, gray.total(), nullptr);
  if (zbar_scan_image(scanner, image) > 0) {
    for (const zbar_symbol_t* s = zbar_image_first_symbol(image); s; s = zbar_symbol_next(s)) {
      if (zbar_symbol_get_type(s) != ZBAR_QRCODE) continue;
      out.emplace_back(zbar_symbol_get_data(s), zbar_symbol_get_data_length(s));
    }
  }
  zbar_image_destroy(image);
  return out;
}
}  // namespace

std::vector<std::string> QrScanner::zxingOnly(const cv::Mat& gray) const { return zxing(gray, frameHints()); }
std::vector<std::string> QrScanner::zbarOnly(const cv::Mat& gray) { return scan(impl_->scanner, gray); }
std::vector<std::string> QrScanner::readDrawn(const cv::Mat& drawn) { return zxing(drawn, drawnHints()); }

std::vector<std::string> QrScanner::decode(const cv::Mat& frame) {
  if (frame.empty()) return {};
  cv::Mat gray;
  if (frame.channels() == 1)
    gray = frame.isContinuous() ? frame : frame.clone();
  else
    cv::cvtColor(frame, gray, frame.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
  auto out = zxingOnly(gray);
  if (!out.empty()) return out;
  // No finder square, no code that a second look could read: an empty frame stops here.
  auto finders = impl_->grid.finders(gray);
  if (finders.empty()) return {};
  // A code of two or three pixels a module, softened by blur, binarises better
  // enlarged: the finders' neighbourhood (as far as a code of a few versions reaches
  // from any of them), three times, costs about what the whole frame twice would.
  cv::Rect around(cv::Point(finders[0].centre), cv::Size(1, 1));
  double side = 0;
  for (const auto& f : finders) {
    around |= cv::Rect(cv::Point(f.centre), cv::Size(1, 1));
    side = std::max(side, f.side);
  }
  int reach = static_cast<int>(3 * side);
  around = cv::Rect(around.x - reach, around.y - reach, around.width + 2 * reach, around.height + 2 * reach) &
           cv::Rect(0, 0, gray.cols, gray.rows);
  cv::Mat big;
  cv::resize(gray(around), big, cv::Size(), 3, 3, cv::INTER_CUBIC);
  out = zxing(big, frameHints());
  if (!out.empty()) return out;
  out = scan(impl_->scanner, gray);
  if (!out.empty()) return out;
  // A covered finder square hides the code from both readers; redraw it from the other two.
  return impl_->grid.read(gray, finders, &QrScanner::readDrawn);
}

void QrScanner::process(const cv::Mat& frame) {
  if (!scanning_) return;
  if (!worker_) {
    publish(decode(frame));
    return;
  }
  if (busy_.exchange(true)) return;  // still on an older frame: this one is skipped
  worker_->post([this, copy = frame.clone()] {
    auto texts = decode(copy);
    // Scanning switched off meanwhile: the scene that asked is gone.
    if (scanning_) publish(std::move(texts));
    busy_ = false;
  });
}

void QrScanner::setBackground(bool on) {
  if (on && !worker_) worker_ = std::make_unique<SerialWorker>();
  if (!on) worker_.reset();  // runs the frame it has, then joins
}

void QrScanner::finish() {
  if (worker_) worker_->drain();
}

void QrScanner::publish(std::vector<std::string> texts) {
  std::lock_guard<std::mutex> lock(mutex_);
  last_ = std::move(texts);
  for (auto& t : last_) queued_.push_back(t);
  // A scene that never polls must not grow the queue without end.
  while (queued_.size() > 256) queued_.pop_front();
}

std::vector<std::string> QrScanner::poll() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> out(queued_.begin(), queued_.end());
  queued_.clear();
  return out;
}

bool QrScanner::sees(const std::string& text) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::find(last_.begin(), last_.end(), text) != last_.end();
}

namespace {
// The code's modules (0 dark, 255 light) without any border; empty when `text` cannot be encoded.
cv::Mat encodeQr(const std::string& text) {
  cv::QRCodeEncoder::Params params;
  params.correction_level = cv::QRCodeEncoder::CORRECT_LEVEL_H;  // survives a partly covered code
  auto encoder = cv::QRCodeEncoder::create(params);
  cv::Mat modules;
  encoder->encode(text, modules);
  if (modules.empty()) return {};
  // The encoder leaves a border of its own; cut to the code.
  cv::Mat dark = modules == 0;
  return modules(cv::boundingRect(dark)).clone();
}
}  // namespace

int qrModules(const std::string& text) { return encodeQr(text).cols; }

cv::Mat makeQrPicture(const std::string& text, int size) {
  cv::Mat code = encodeQr(text);
  if (code.empty()) return {};
  // Readers need the standard four-module quiet zone to find the code on a busy background.
  cv::Mat framed;
  cv::copyMakeBorder(code, framed, kQrQuietModules, kQrQuietModules, kQrQuietModules, kQrQuietModules,
                     cv::BORDER_CONSTANT, cv::Scalar(255));
  // Scale by whole modules for sharp edges.
  int scale = std::max(1, size / framed.cols);
  cv::Mat big;
  cv::resize(framed, big, cv::Size(framed.cols * scale, framed.rows * scale), 0, 0, cv::INTER_NEAREST);
  cv::Mat bgr;
  cv::cvtColor(big, bgr, cv::COLOR_GRAY2BGR);
  return bgr;
}

}  // namespace horror
