/*
 * Turns PNG or JPEG bytes into RGBA textures with stb_image. The file loader and the string_view
 * overload both end in the span overload of decodeImage, which checks signature and length before
 * stb sees the bytes. Refusals go through fail(), so they share one form: nullopt and, if wanted,
 * a reason.
 */
#include "platform/backends/image/ImageDecode.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

// The only translation unit that holds stb_image's implementation. Restricted to
// the two formats the game uses, so the other decoders are not reachable from
// downloaded bytes at all.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 8192
#include <stb/stb_image.h>

// Ties stb's limit to the one in the header, so changing only one of them stops the build.
static_assert(STBI_MAX_DIMENSIONS == horror::kMaxImageDimension);

namespace horror {

ImageFormat sniffImageFormat(std::span<const std::uint8_t> bytes) {
  static constexpr std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The size test comes first, so memcmp does not read past a short input.
  if (bytes.size() >= sizeof kPng && std::memcmp(bytes.data(), kPng, sizeof kPng) == 0) return ImageFormat::Png;
  if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return ImageFormat::Jpeg;
  return ImageFormat::Unknown;
}

namespace {
std::optional<Texture> fail(std::string* error, std::string reason) {
  if (error) *error = std::move(reason);
  return std::nullopt;
}
}  // namespace

std::optional<Texture> decodeImage(std::span<const std::uint8_t> bytes, std::string source, std::string* error) {
  if (bytes.empty()) return fail(error, "empty image data");
  if (sniffImageFormat(bytes) == ImageFormat::Unknown) return fail(error, "not a PNG or JPEG image");
  // stb takes an int length.
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) return fail(error, "image data too large");

  int width = 0, height = 0, channels = 0;
  // The last argument asks for four channels whatever the file holds; `channels` only receives the
  // file's own count.
  stbi_uc* pixels =
      stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 4);
  if (!pixels) {
    const char* why = stbi_failure_reason();
    return fail(error, std::string("cannot decode image: ") + (why ? why : "unknown reason"));
  }
  Texture t;
  t.width = width;
  t.height = height;
  // Four bytes a pixel: a 2 x 3 picture copies 24 bytes.
  t.rgba.assign(pixels, pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  t.source = std::move(source);
  // The texture has its own copy by now, and stb's buffer must be released by hand.
  stbi_image_free(pixels);
  return t;
}

std::optional<Texture> decodeImage(std::string_view bytes, std::string source, std::string* error) {
  return decodeImage(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), std::move(source),
                     error);
}

std::optional<Texture> loadImageFile(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(error, "cannot open image file " + path);
  // The extra parentheses keep this from being parsed as a function declaration. An empty file
  // gives no bytes, which decodeImage refuses.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return fail(error, "cannot read image file " + path);
  return decodeImage(std::span<const std::uint8_t>(bytes), path, error);
}

}  // namespace horror
