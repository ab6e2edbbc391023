/*
 * Takes a frame from the ScreenCapture service, or makes a black one, and saves it as a PNG.
 * Failures to make the folder or write the file end in a log line and false, not an exception for
 * a missing folder.
 */
#include "platform/components/ScreenCapture.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
// Kept private to this file, so another user of stb_image_write links cleanly.
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

#include "platform/core/Engine.h"

namespace horror {

bool writePng(const std::filesystem::path& file, const Frame& frame) {
  // The encoder reads height rows of width * 4 bytes, so a buffer of another size is refused: a 2
  // x 3 frame must hold exactly 24 bytes.
  if (frame.width <= 0 || frame.height <= 0 ||
      frame.rgba.size() != static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height) * 4)
    return false;
  return stbi_write_png(file.string().c_str(), frame.width, frame.height, 4, frame.rgba.data(), frame.width * 4) != 0;
}

bool captureScreenshot(Engine& engine, const std::filesystem::path& file, int superSize) {
  // Zero or negative scales count as 1.
  superSize = std::max(1, superSize);
  Frame frame;
  if (auto* cap = engine.service<ScreenCapture>()) {
    frame = cap->grab(engine, superSize);
  } else {
    frame.width = engine.screenWidth() * superSize;
    frame.height = engine.screenHeight() * superSize;
    frame.rgba.assign(static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height) * 4, 0);
    for (std::size_t i = 3; i < frame.rgba.size(); i += 4) frame.rgba[i] = 255;  // opaque black
  }
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  if (ec || !writePng(file, frame)) {
    engine.log().write("screen capture not written: " + file.string());
    return false;
  }
  return true;
}

}  // namespace horror
