// QR decoding on camera frames (grey 8-bit). zxing-cpp reads first: it reads more
// codes than zbar and in a fraction of zbar's time. A frame it cannot read is looked
// at again only where a finder square shows (most frames show no code; they cost the
// first pass and the finder search): each group of finders' neighbourhood enlarged to
// about eight pixels a module and sharpened, read by zxing-cpp with two binarisers and
// by zbar (small, soft codes), then the code redrawn from two finder squares when the
// third is covered (QrGridReader; first, with half the time left, where fewer than three
// finders show).
//
// Those second looks can take tens of milliseconds on a frame with an unreadable
// code, too long for the frame of a live camera. Every frame therefore has a time
// budget (default 30 ms of the decoding thread's processor time): each step checks
// it, no read or alignment starts that the time left cannot pay for (foretold from
// the frame's first read and the last alignment), and a frame that runs out ends as
// "no code". With background decoding on (the camera system turns it on when the
// game runs in real time) a frame is decoded on a worker thread while the game goes
// on; a frame that arrives while the worker is busy waits in a slot of one, replaced
// by any newer one, so the frames skipped are at most those that arrive during one
// budget, and the texts reach poll() and sees() when the decode is done. On the
// virtual clock decoding stays in the frame, so that scripted runs replay exactly.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "platform/services/QrReader.h"

namespace horror {

class SerialWorker;

class QrScanner : public QrReader {
 public:
  QrScanner();
  ~QrScanner() override;
  QrScanner(const QrScanner&) = delete;
  QrScanner& operator=(const QrScanner&) = delete;

  // Decodes every QR code in the frame (grey or BGR) within the budget; stateless
  // apart from zbar's scanner and the measured cost of an alignment.
  std::vector<std::string> decode(const cv::Mat& frame);
  // The time one frame may cost, milliseconds (0 or less: no limit).
  void setBudget(double ms) { budgetMs_ = ms; }
  double budget() const { return budgetMs_; }
  // Whether the last decode() stopped because its budget was spent.
  bool ranOut() const { return ranOut_; }
  // One reader alone on a grey picture, no second look (the recognition report's
  // side-by-side figures).
  std::vector<std::string> zxingOnly(const cv::Mat& gray) const;
  std::vector<std::string> zbarOnly(const cv::Mat& gray);
  // The codes zxing-cpp reads in a grey picture, with their outlines (picture pixels,
  // clockwise from the code's top-left), for drawing them.
  struct Located {
    std::string text;
    std::vector<cv::Point2f> corners;
  };
  std::vector<Located> locate(const cv::Mat& gray) const;
  // Reads a clean drawing of a code (white quiet zone, whole-pixel modules), as
  // QrGridReader makes.
  static std::vector<std::string> readDrawn(const cv::Mat& drawn);
  // decode() and queue the texts for poll(), when scanning: in the call, or on the
  // worker with background decoding on (a frame is skipped while it is busy).
  void process(const cv::Mat& frame);
  // Decoding on a worker thread from now on (decode() is then the worker's only).
  void setBackground(bool on);
  // Waits until the worker has decoded the frame it has (tests, shutting down).
  void finish();

  void setScanning(bool on) override { scanning_ = on; }
  bool scanning() const override { return scanning_; }
  std::vector<std::string> poll() override;
  bool sees(const std::string& text) const override;

 private:
  void publish(std::vector<std::string> texts);
  void work(cv::Mat frame);

  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::atomic<bool> scanning_ = false;
  std::atomic<double> budgetMs_ = 30;
  std::atomic<bool> ranOut_ = false;
  mutable std::mutex mutex_;  // everything below, written by the worker in the background
  bool busy_ = false;         // the worker has a frame
  cv::Mat waiting_;           // the newest frame that came while it was busy
  std::vector<std::string> last_;
  std::deque<std::string> queued_;
  std::unique_ptr<SerialWorker> worker_;  // last: joins before the rest goes
};

// The quiet zone printed around a code, in modules (the standard minimum).
inline constexpr int kQrQuietModules = 4;

// A QR code picture of `text` at error correction level H with a four-module quiet
// zone, square, about `size` pixels.
cv::Mat makeQrPicture(const std::string& text, int size = 512);
// The same at error correction level 0 (L) to 3 (H), with `quiet` modules of quiet
// zone and `pixels` a module.
cv::Mat makeQrPicture(const std::string& text, int level, int pixels, int quiet);
// The side of that code in modules, without its quiet zone (21 for version 1).
int qrModules(const std::string& text);

}  // namespace horror
