// Decoding of downloaded or bundled pictures into textures. Only PNG and JPEG are
// accepted (recognised by their signature bytes, whatever the file name or the
// server's content type says); everything else is refused with a reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/services/Texture.h"

namespace horror {

// Largest accepted width or height, in pixels: bounds the memory a hostile
// picture can make us allocate (8192 x 8192 x 4 bytes = 256 MiB at most).
inline constexpr int kMaxImageDimension = 8192;

enum class ImageFormat { Unknown, Png, Jpeg };

// Looks only at the first bytes; needs at least 3 (JPEG) or 8 (PNG) of them.
ImageFormat sniffImageFormat(std::span<const std::uint8_t> bytes);

// Decodes PNG or JPEG bytes into 8-bit RGBA, rows top to bottom. On failure returns
// nullopt and, when `error` is given, a one-line reason. `source` is copied into
// the texture. Thread-safe (no shared state), so workers may decode concurrently.
std::optional<Texture> decodeImage(std::span<const std::uint8_t> bytes, std::string source = {},
                                   std::string* error = nullptr);
std::optional<Texture> decodeImage(std::string_view bytes, std::string source = {}, std::string* error = nullptr);

// Reads and decodes the file at `path`; the texture's source is the path.
std::optional<Texture> loadImageFile(const std::string& path, std::string* error = nullptr);

}  // namespace horror
