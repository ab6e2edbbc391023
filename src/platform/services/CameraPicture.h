// The camera's latest picture, for drawing behind the scene: what the camera backend
// last delivered (RGBA rows top to bottom) and when. Written and read on the main loop.
// The tracker's tag outlines are in this picture's pixels. A picture held elsewhere
// (the browser's <video>) comes without texels and with an upload into the drawer's
// texture instead, so that drawing it reads nothing back.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace horror {

class CameraPicture {
 public:
  // A picture older than this is a camera that stopped: the scene's own backdrop returns.
  static constexpr double kStaleSeconds = 0.5;

  void set(std::vector<std::uint8_t> rgba, int width, int height, double time, long index = -1) {
    rgba_ = std::move(rgba);
    width_ = width, height_ = height;
    time_ = time;
    index_ = index;
    upload_ = nullptr;
    ++serial_;
  }
  // A picture of `width` × `height` (the tracker's pixels) that `upload` puts into a GL
  // texture (its id), at whatever size its source has.
  void setExternal(int width, int height, double time, std::function<void(unsigned texture)> upload) {
    rgba_.clear();
    width_ = width, height_ = height;
    time_ = time;
    index_ = -1;
    upload_ = std::move(upload);
    ++serial_;
  }
  void clear() {
    rgba_.clear();
    upload_ = nullptr;
    width_ = height_ = 0;
    ++serial_;
  }
  // A picture came within kStaleSeconds of `now` (the game clock).
  bool live(double now) const { return width_ > 0 && now - time_ <= kStaleSeconds; }

  const std::vector<std::uint8_t>& rgba() const { return rgba_; }
  // Set for an external picture (rgba() is then empty).
  const std::function<void(unsigned texture)>& upload() const { return upload_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // Changes with every new picture: a drawer uploads only when it moved.
  long serial() const { return serial_; }
  // The frame's number in its source (a video's frame index), -1 when unknown.
  long index() const { return index_; }

 private:
  std::vector<std::uint8_t> rgba_;
  std::function<void(unsigned texture)> upload_;
  int width_ = 0, height_ = 0;
  double time_ = -1e9;
  long serial_ = 0, index_ = -1;
};

}  // namespace horror
