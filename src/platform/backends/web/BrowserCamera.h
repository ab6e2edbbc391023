// The phone's rear camera in the browser: getUserMedia (facingMode "environment"), a
// hidden <video> playing the stream, and its newest frame read back as grey pixels
// (the frame's luma plane where the browser gives it, else a canvas read-back; at most
// 640 px wide, the size the native camera system decodes at) for the tag
// tracker and the QR reader. The stream runs while someone wants it (the QR scene
// scanning, a tag armed, the torch on) and stops when no one does, so the phone's
// camera light goes out when the game does not look. Each new frame is also the
// engine's CameraPicture, drawn behind the scene by uploading the <video> element into
// the renderer's WebGL texture (no pixels read back for drawing).
//
// A refused permission or a browser without a camera gives one notice to the player
// and one log line; the game goes on without frames, as natively when a camera source
// fails. The torch goes through the video track's "torch" constraint where the phone's
// camera has one; elsewhere setting it writes one log line.
//
// installBrowserCamera() makes the camera the engine's QrReader (zbar on its frames,
// BrowserQrReader) and its ArTracker (BrowserTagTracker: the native tag tracker on its
// frames).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/services/CameraPicture.h"

namespace horror {

struct GreyFrame {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // width * height, row by row
};

class BrowserCamera {
 public:
  enum class User { Scanner = 1, Torch = 2, Tracker = 4 };
  explicit BrowserCamera(std::shared_ptr<CameraPicture> picture = nullptr) : picture_(std::move(picture)) {}
  ~BrowserCamera();
  BrowserCamera(const BrowserCamera&) = delete;
  BrowserCamera& operator=(const BrowserCamera&) = delete;

  // Starts the stream when the first user wants it, stops it when the last one leaves.
  void want(User user, bool on);
  bool running() const { return users_ != 0; }
  // The newest frame, when it is newer than the caller's `seen` (which it then
  // becomes); read from the video at most once per video frame, however many callers ask.
  const GreyFrame* newest(long& seen);
  // Makes a video frame not shown yet the engine's CameraPicture (`now`: the game clock).
  void show(double now);
  void setTorch(bool on);

 private:
  unsigned users_ = 0;
  std::shared_ptr<CameraPicture> picture_;
  GreyFrame frame_;
  std::vector<std::uint8_t> read_;  // the pixels as the page gave them
  long serial_ = 0;
};

void installBrowserCamera(Engine& engine);

}  // namespace horror
