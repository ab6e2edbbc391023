// QR decoding with zbar on camera frames (grey 8-bit). A frame zbar cannot read is
// looked at twice more: smoothed (sensor noise in dim light), and redrawn from two
// finder squares when the third is covered (QrGridReader).
#pragma once

#include <deque>
#include <memory>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "platform/QrReader.h"

namespace horror {

class QrScanner : public QrReader {
 public:
  QrScanner();
  ~QrScanner() override;
  QrScanner(const QrScanner&) = delete;
  QrScanner& operator=(const QrScanner&) = delete;

  // Decodes every QR code in the frame (grey or BGR); stateless apart from zbar's scanner.
  std::vector<std::string> decode(const cv::Mat& frame);
  // zbar alone on a grey picture, no second look.
  std::vector<std::string> scanOnly(const cv::Mat& gray);
  // decode() and queue the texts for poll(), when scanning.
  void process(const cv::Mat& frame);

  void setScanning(bool on) override { scanning_ = on; }
  bool scanning() const override { return scanning_; }
  std::vector<std::string> poll() override;
  bool sees(const std::string& text) const override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool scanning_ = false;
  std::vector<std::string> last_;
  std::deque<std::string> queued_;
};

// The quiet zone printed around a code, in modules (the standard minimum).
inline constexpr int kQrQuietModules = 4;

// A QR code picture of `text` at error correction level H with a four-module quiet
// zone, square, about `size` pixels.
cv::Mat makeQrPicture(const std::string& text, int size = 512);
// The side of that code in modules, without its quiet zone (21 for version 1).
int qrModules(const std::string& text);

}  // namespace horror
