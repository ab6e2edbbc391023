// The fonts of the window: a Korean-capable sans-serif face (regular and bold),
// found through fontconfig (FontMatch.cpp), opened by SDL2_ttf at each pixel size on demand.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>

typedef struct _TTF_Font TTF_Font;

namespace horror {

class FontSet {
 public:
  FontSet();
  ~FontSet();
  FontSet(const FontSet&) = delete;
  FontSet& operator=(const FontSet&) = delete;

  // Opens the faces; an error message when no usable font was found.
  std::optional<std::string> open();
  // A font at `pixels` (window pixels); nullptr when open() failed.
  TTF_Font* get(int pixels, bool bold, bool italic);
  const std::string& regularFile() const { return regular_; }
  const std::string& boldFile() const { return bold_; }

  // The file of the best match for a fontconfig pattern (e.g. "sans-serif:lang=ko:weight=200").
  static std::string match(const std::string& pattern);

 private:
  std::string regular_, bold_;
  std::map<std::pair<int, int>, TTF_Font*> fonts_;  // (pixels, bold | italic << 1)
  bool ttfInit_ = false;
};

}  // namespace horror
