// A decoded picture in memory: 8-bit RGBA pixels, rows top to bottom.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace horror {

struct Texture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes
  std::string source;              // where it came from (file path or URL), for the screen dump
};

}  // namespace horror
