// FontSet::match in the web build: the page carries Debian's Nanum Gothic faces in its
// file system (/fonts, packed by apps/web/CMakeLists.txt); any pattern asking for bold gets
// the bold face, every other the regular one.
#include <filesystem>

#include "platform/backends/sdl/FontSet.h"

namespace horror {

std::string FontSet::match(const std::string& pattern) {
  const bool bold = pattern.find("weight=bold") != std::string::npos;
  std::string file = bold ? "/fonts/NanumGothicBold.ttf" : "/fonts/NanumGothic.ttf";
  std::error_code ec;
  return std::filesystem::exists(file, ec) ? file : std::string();
}

}  // namespace horror
