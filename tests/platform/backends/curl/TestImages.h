// Small pictures encoded in memory for the decoder and download tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace horror::test {

// A w x h RGBA picture whose pixel (x, y) is {x * 40, y * 60, 200, 255 - x}.
std::vector<std::uint8_t> gradientPixels(int w, int h);
std::string encodePng(int w, int h, const std::vector<std::uint8_t>& rgba);
std::string encodeJpeg(int w, int h, const std::vector<std::uint8_t>& rgba);

}  // namespace horror::test
