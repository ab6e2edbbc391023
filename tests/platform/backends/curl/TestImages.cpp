/*
 * Produces predictable RGBA pixels and encodes such buffers as PNG or JPEG bytes in a string,
 * through the write callbacks of stb_image_write, whose implementation is compiled here.
 */
#include "TestImages.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace horror::test {

// Values wrap at 8 bits: x = 6 gives red 240, x = 7 gives 280 - 256 = 24.
std::vector<std::uint8_t> gradientPixels(int w, int h) {
  std::vector<std::uint8_t> px;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      px.push_back(static_cast<std::uint8_t>(x * 40));
      px.push_back(static_cast<std::uint8_t>(y * 60));
      px.push_back(200);
      px.push_back(static_cast<std::uint8_t>(255 - x));
    }
  return px;
}

namespace {
// stb may deliver the output in several pieces, so each call appends to the string behind ctx.
void append(void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size); }
}  // namespace

std::string encodePng(int w, int h, const std::vector<std::uint8_t>& rgba) {
  std::string out;
  stbi_write_png_to_func(append, &out, w, h, 4, rgba.data(), w * 4);
  return out;
}

std::string encodeJpeg(int w, int h, const std::vector<std::uint8_t>& rgba) {
  std::string out;
  // The 100 is the JPEG quality, the highest, which keeps losses small enough for tolerance
  // checks.
  stbi_write_jpg_to_func(append, &out, w, h, 4, rgba.data(), 100);
  return out;
}

}  // namespace horror::test
