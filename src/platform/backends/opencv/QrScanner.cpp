#include "platform/backends/opencv/QrScanner.h"

#include <zbar.h>
// After zbar's header: zxing-cpp's Error.h defines macros named like zbar's classes.
#define ZX_USE_UTF8  // Result::text() as UTF-8, as zbar gives it
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <functional>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include "platform/core/SerialWorker.h"
#include "platform/backends/opencv/QrGridReader.h"

using namespace zbar;  // in C++ the C interface sits in namespace zbar

namespace horror {

namespace {
using Clock = QrGridReader::Clock;
// Milliseconds a reader spends per pixel of an enlargement, as the recent reads cost:
// the dearest of them, forgotten slowly. A sharpened enlargement of a fake code or a
// texture costs zxing-cpp several times the frame's first pass, and zbar about ten
// times that pass, so neither is foretold from the frame alone.
struct ReadCost {
  double perPixel;
  void seen(double ms, double pixels) {
    const double now = ms / std::max(1.0, pixels);
    perPixel = std::max(now, 0.8 * perPixel + 0.2 * now);
  }
};
}  // namespace

struct QrScanner::Impl {
  zbar_image_scanner_t* scanner = nullptr;
  QrGridReader grid;
  // What reads of enlargements cost (readEnlarged), as last measured; the starting
  // figures are about this machine's.
  ReadCost zxingCost{1e-5}, zbarCost{4e-5};
  Impl() {
    scanner = zbar_image_scanner_create();
    // QR only: the other symbologies cost time and could read noise as a bar code.
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    // The code's own bytes: zbar's guess of a character set turns some UTF-8 texts
    // into other ones; bytes that are no UTF-8 are dropped (see scan()).
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_BINARY, 1);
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

// Whether `s` is well-formed UTF-8 (lead bytes C2 to F4, each followed by its
// continuation bytes).
bool validUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const int extra = c < 0x80 ? 0 : c < 0xC2 ? -1 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : c < 0xF5 ? 3 : -1;
    if (extra < 0 || s.size() - i <= static_cast<size_t>(extra)) return false;
    for (int k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) >> 6) != 2) return false;
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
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
      std::string text(zbar_symbol_get_data(s), zbar_symbol_get_data_length(s));
      if (validUtf8(text)) out.push_back(std::move(text));
    }
  }
  zbar_image_destroy(image);
  return out;
}
// Finders of about one size that lie within one code's reach of each other, taken
// as one code's: the part of the frame such a code reaches from them (a code of a
// few versions reaches four finder sides from a finder's centre at any rotation),
// the groups with most finders first, at most `limit`.
struct Neighbourhood {
  cv::Rect box;
  double module = 0;  // pixels, from the finders' size
  size_t finders = 0;
};
std::vector<Neighbourhood> neighbourhoods(const std::vector<QrGridReader::Finder>& finders, cv::Size frame,
                                          int limit = 4) {
  constexpr double kReachSides = 4;
  std::vector<std::vector<size_t>> groups;
  std::vector<int> groupOf(finders.size(), -1);
  for (size_t i = 0; i < finders.size(); ++i) {
    if (groupOf[i] < 0) {
      groupOf[i] = static_cast<int>(groups.size());
      groups.push_back({i});
    }
    // A finder joins the group of the first one it matches, so a code's three chain up.
    for (size_t j = i + 1; j < finders.size(); ++j) {
      const auto& a = finders[i];
      const auto& b = finders[j];
      if (groupOf[j] >= 0 || std::max(a.side, b.side) > 2 * std::min(a.side, b.side)) continue;
      if (cv::norm(a.centre - b.centre) > 5 * std::max(a.side, b.side)) continue;  // beyond a code's diagonal
      groupOf[j] = groupOf[i];
      groups[static_cast<size_t>(groupOf[i])].push_back(j);
    }
  }
  std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
  std::vector<Neighbourhood> out;
  for (const auto& group : groups) {
    if (static_cast<int>(out.size()) >= limit) break;
    cv::Rect box(cv::Point(finders[group[0]].centre), cv::Size(1, 1));
    double side = 0;
    for (size_t k : group) {
      box |= cv::Rect(cv::Point(finders[k].centre), cv::Size(1, 1));
      side += finders[k].side / static_cast<double>(group.size());
    }
    int reach = static_cast<int>(kReachSides * side);
    box = cv::Rect(box.x - reach, box.y - reach, box.width + 2 * reach, box.height + 2 * reach) &
          cv::Rect(cv::Point(0, 0), frame);
    if (box.width >= 8 && box.height >= 8) out.push_back({box, side / 7, group.size()});
  }
  return out;
}

// A code of two or three pixels a module, softened by blur, reads once enlarged to
// about eight pixels a module and sharpened again (an unsharp mask of the width
// the enlargement spread one pixel to). Each binariser and each reader then reads
// codes the others miss; error correction refuses what is not a code.
constexpr double kEnlargeBelow = 4.5, kEnlargeAlways = 3.2;  // pixels a module; blur hides finders below
// `affords(ms)` tells whether the time left pays for a step foreseen to cost `ms`;
// the reads stop (empty) when it does not.
std::vector<std::string> readEnlarged(const cv::Mat& part, double modulePixels, zbar_image_scanner_t* scanner,
                                      ReadCost& zxingCost, ReadCost& zbarCost,
                                      const std::function<bool(double)>& affords) {
  // At most about a frame's size: zxing-cpp's time grows with the pixels.
  const double scale = std::min(std::clamp(8 / modulePixels, 2.0, 4.0), 800.0 / std::max(part.cols, part.rows));
  const double pixels = std::ceil(part.cols * scale) * std::ceil(part.rows * scale);
  // A read's time counts the making of its picture (enlarging, sharpening), so that
  // what is foreseen is all the step costs.
  auto timed = [&](ReadCost& cost, auto&& read) -> std::vector<std::string> {
    if (!affords(cost.perPixel * pixels)) return {};
    const auto start = Clock::now();
    auto texts = read();
    cost.seen(std::chrono::duration<double, std::milli>(Clock::now() - start).count(), pixels);
    return texts;
  };
  cv::Mat big, soft, sharp;
  auto out = timed(zxingCost, [&] {
    cv::resize(part, big, cv::Size(), scale, scale, cv::INTER_CUBIC);
    return zxing(big, frameHints());
  });
  if (!out.empty()) return out;
  ZXing::DecodeHints fixed = frameHints();
  fixed.setBinarizer(ZXing::Binarizer::FixedThreshold);
  for (double amount : {1.5, 2.0}) {
    sharp.release();
    for (const auto& hints : {frameHints(), fixed}) {
      out = timed(zxingCost, [&] {
        if (sharp.empty()) {
          if (soft.empty()) cv::GaussianBlur(big, soft, cv::Size(0, 0), scale);
          cv::addWeighted(big, 1 + amount, soft, -amount, 0, sharp);
        }
        return zxing(sharp, hints);
      });
      if (!out.empty()) return out;
      if (sharp.empty()) return {};  // out of time before it was made
    }
    out = timed(zbarCost, [&] { return scan(scanner, sharp); });
    if (!out.empty()) return out;
  }
  return {};
}
}  // namespace

std::vector<std::string> QrScanner::zxingOnly(const cv::Mat& gray) const { return zxing(gray, frameHints()); }
std::vector<std::string> QrScanner::zbarOnly(const cv::Mat& gray) { return scan(impl_->scanner, gray); }
std::vector<QrScanner::Located> QrScanner::locate(const cv::Mat& gray) const {
  std::vector<Located> out;
  ZXing::ImageView view(gray.data, gray.cols, gray.rows, ZXing::ImageFormat::Lum, static_cast<int>(gray.step));
  for (const auto& r : ZXing::ReadBarcodes(view, frameHints())) {
    if (!r.isValid()) continue;
    Located l{r.text(), {}};
    for (int k = 0; k < 4; ++k) l.corners.emplace_back(static_cast<float>(r.position()[k].x), static_cast<float>(r.position()[k].y));
    out.push_back(std::move(l));
  }
  return out;
}

std::vector<std::string> QrScanner::readDrawn(const cv::Mat& drawn) { return zxing(drawn, drawnHints()); }

std::vector<std::string> QrScanner::decode(const cv::Mat& frame) {
  ranOut_ = false;
  if (frame.empty()) return {};
  const double budget = budgetMs_;
  const auto deadline = budget > 0 ? Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                        std::chrono::duration<double, std::milli>(budget))
                                   : Clock::time_point::max();
  auto spent = [&] { return ranOut_ = Clock::now() > deadline; };
  cv::Mat gray;
  if (frame.channels() == 1)
    gray = frame.isContinuous() ? frame : frame.clone();
  else
    cv::cvtColor(frame, gray, frame.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
  // The first pass's cost per pixel is the least a read of an enlargement costs (a
  // busier core costs each more); no read starts which would end beyond the budget.
  const auto first = Clock::now();
  auto out = zxingOnly(gray);
  if (!out.empty() || spent()) return out;
  impl_->zxingCost.perPixel =
      std::max(impl_->zxingCost.perPixel, std::chrono::duration<double, std::milli>(Clock::now() - first).count() /
                                              static_cast<double>(gray.total()));
  bool refused = false;  // a step the time left could not pay for
  auto affords = [&](double ms) {
    // Half as much again and a millisecond: a read's cost varies with what the picture
    // holds, and a zbar read of an enlargement now and then costs far beyond its kind.
    const bool ok = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double, std::milli>(1.5 * ms + 1.0)) <=
                    deadline;
    if (!ok) refused = true;
    return ok;
  };
  // No finder square, no code that a second look could read: an empty frame stops here.
  auto finders = impl_->grid.finders(gray);
  if (finders.empty() || spent()) return {};
  // Enlarging helps small soft modules with their three finders in view (or fewer
  // where blur hides the others); a code of large modules that zxing-cpp missed, or
  // one with a finder covered, is for the redraw below. Where fewer than three finders
  // show, the redraw (a covered finder) comes before the enlargement (a finder lost to
  // blur) with half the time left, as either may be the cause.
  std::vector<Neighbourhood> later;
  auto enlarge = [&](const Neighbourhood& region) {
    return readEnlarged(gray(region.box), region.module, impl_->scanner, impl_->zxingCost, impl_->zbarCost, affords);
  };
  for (const auto& region : neighbourhoods(finders, gray.size())) {
    if (region.module > kEnlargeBelow || (region.finders < 3 && region.module > kEnlargeAlways)) continue;
    if (region.finders < 3) {
      later.push_back(region);
      continue;
    }
    out = enlarge(region);
    if (!out.empty() || spent()) return out;
  }
  // A covered finder square hides the code from both readers; redraw it from the other two.
  const auto redrawBy = later.empty() ? deadline : Clock::now() + (deadline - Clock::now()) / 2;
  bool stopped = false;
  out = impl_->grid.read(gray, finders, &QrScanner::readDrawn, redrawBy, &stopped);
  if (!out.empty()) return out;
  for (const auto& region : later) {
    out = enlarge(region);
    if (!out.empty() || spent()) return out;
  }
  if (spent() || refused || (later.empty() && stopped)) ranOut_ = true;
  return out;
}

void QrScanner::process(const cv::Mat& frame) {
  if (!scanning_) return;
  if (!worker_) {
    publish(decode(frame));
    return;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (busy_) {
    waiting_ = frame.clone();  // an older waiting frame is skipped
    return;
  }
  busy_ = true;
  worker_->post([this, copy = frame.clone()] { work(copy); });
}

void QrScanner::work(cv::Mat frame) {
  for (;;) {
    auto texts = decode(frame);
    // Scanning switched off meanwhile: the scene that asked is gone.
    if (scanning_) publish(std::move(texts));
    std::lock_guard<std::mutex> lock(mutex_);
    if (waiting_.empty() || !scanning_) {
      waiting_.release();
      busy_ = false;
      return;
    }
    frame = waiting_;
    waiting_ = cv::Mat();
  }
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
cv::Mat encodeQr(const std::string& text, int level = cv::QRCodeEncoder::CORRECT_LEVEL_H) {
  cv::QRCodeEncoder::Params params;
  params.correction_level = static_cast<cv::QRCodeEncoder::CorrectionLevel>(level);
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

cv::Mat makeQrPicture(const std::string& text, int level, int pixels, int quiet) {
  // OpenCV numbers the levels L, M, Q, H as 0 to 3 too.
  cv::Mat code = encodeQr(text, std::clamp(level, 0, 3));
  if (code.empty()) return {};
  cv::Mat framed, big, bgr;
  cv::copyMakeBorder(code, framed, quiet, quiet, quiet, quiet, cv::BORDER_CONSTANT, cv::Scalar(255));
  // Whole pixels a module, for sharp edges.
  cv::resize(framed, big, cv::Size(), std::max(1, pixels), std::max(1, pixels), cv::INTER_NEAREST);
  cv::cvtColor(big, bgr, cv::COLOR_GRAY2BGR);
  return bgr;
}

cv::Mat makeQrPicture(const std::string& text, int size) {
  // Readers need the standard four-module quiet zone to find the code on a busy background;
  // level H survives a partly covered code.
  const int side = qrModules(text);
  if (side <= 0) return {};
  return makeQrPicture(text, 3, std::max(1, size / (side + 2 * kQrQuietModules)), kQrQuietModules);
}

}  // namespace horror
