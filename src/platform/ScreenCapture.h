// Screen capture: the picture the player sees, written to a PNG file. The window
// front end reads its frame buffer; without a window there is no service.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace horror {

class ScreenCapture {
 public:
  virtual ~ScreenCapture() = default;
  // Writes the last presented frame (canvas only, at the window's pixel size);
  // answers an error message when it could not.
  virtual std::optional<std::string> capture(const std::filesystem::path& png) = 0;
};

}  // namespace horror
