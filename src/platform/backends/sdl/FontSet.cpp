/*
 * Picks a regular and a bold font file once in open(), then opens and caches a font for each size
 * and style that get() is asked for. The cache owns the fonts, so callers must not close them.
 */
#include "platform/backends/sdl/FontSet.h"

#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <filesystem>

namespace horror {

FontSet::FontSet() = default;

FontSet::~FontSet() {
  // Fonts are closed before TTF_Quit(), because they can't be closed once the library is shut
  // down.
  for (auto& [key, f] : fonts_)
    if (f) TTF_CloseFont(f);
  if (ttfInit_) TTF_Quit();
}

std::optional<std::string> FontSet::open() {
  if (!ttfInit_) {
    if (TTF_Init() != 0) return std::string("SDL_ttf: ") + TTF_GetError();
    ttfInit_ = true;
  }
  regular_ = match("NanumGothic:lang=ko:weight=regular");
  if (regular_.empty()) regular_ = match("sans-serif:lang=ko:weight=regular");
  bold_ = match("NanumGothic:lang=ko:weight=bold");
  if (bold_.empty()) bold_ = match("sans-serif:lang=ko:weight=bold");
  if (regular_.empty()) return std::string("no Korean font found through fontconfig (install fonts-nanum)");
  if (bold_ == regular_) bold_.clear();  // synthesised bold instead
  return std::nullopt;
}

TTF_Font* FontSet::get(int pixels, bool bold, bool italic) {
  if (regular_.empty()) return nullptr;
  pixels = std::clamp(pixels, 4, 400);
  auto key = std::make_pair(pixels, (bold ? 1 : 0) | (italic ? 2 : 0));
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  const std::string& file = bold && !bold_.empty() ? bold_ : regular_;
  TTF_Font* f = TTF_OpenFont(file.c_str(), pixels);
  if (f) {
    int style = TTF_STYLE_NORMAL;
    // Bold is synthesised only when there is no separate bold file; otherwise the face would be
    // thickened twice.
    if (bold && bold_.empty()) style |= TTF_STYLE_BOLD;
    if (italic) style |= TTF_STYLE_ITALIC;
    TTF_SetFontStyle(f, style);
  }
  // A failed open is cached as null too, so the file isn't tried again on every call.
  fonts_[key] = f;
  return f;
}

}  // namespace horror
