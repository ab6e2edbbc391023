// FontSet::match in the web build: the page carries one Nanum Gothic face in its file
// system (/fonts, packed by apps/web/CMakeLists.txt), the answer to every pattern. Asked
// for bold it is the same file, so FontSet emboldens it (SDL_ttf's bold style): a bold
// face of its own would add about half a megabyte to the page's download.
#include <filesystem>

#include "platform/backends/sdl/FontSet.h"

namespace horror {

std::string FontSet::match(const std::string&) {
  const std::string file = "/fonts/NanumGothic.ttf";
  std::error_code ec;
  return std::filesystem::exists(file, ec) ? file : std::string();
}

}  // namespace horror
