// Screen capture. A renderer that draws frames provides a ScreenCapture service
// with its pixels; without one (headless) the capture is a blank frame of the
// requested size, so files and sizes are right before any renderer exists.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace horror {

class Engine;

struct Frame {
  int width = 0, height = 0;        // pixels
  std::vector<std::uint8_t> rgba;   // width * height * 4 bytes, top row first
};

class ScreenCapture {
 public:
  virtual ~ScreenCapture() = default;
  // The current screen scaled by `superSize` (1 = the screen resolution).
  virtual Frame grab(Engine& engine, int superSize) = 0;
};

// A PNG file of the frame; answers false when it cannot be written.
bool writePng(const std::filesystem::path& file, const Frame& frame);

// Captures the screen at `superSize` times the resolution into `file` (folders
// made as needed), through the engine's ScreenCapture or a blank frame.
bool captureScreenshot(Engine& engine, const std::filesystem::path& file, int superSize);

}  // namespace horror
