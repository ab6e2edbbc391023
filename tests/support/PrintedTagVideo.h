// The printed page of Tag_01 (`horror tags print`) filmed hand-held (`tag_video
// printed`, 720 × 1280), made once per test program in a temporary folder, with the
// tag's true corners on every frame (the tool's CSV).
#pragma once

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <unistd.h>

#include "platform/services/Math.h"

namespace horror::test {

struct PrintedTagVideo {
  static constexpr int kWidth = 720, kHeight = 1280;
  std::filesystem::path file, dir;
  std::map<long, std::array<Vec2, 4>> truth;  // frame -> tag corners tl, tr, br, bl (video pixels)
  std::string error;                          // set when it could not be made
};

inline const PrintedTagVideo& printedTagVideo() {
  static PrintedTagVideo v = [] {
    namespace fs = std::filesystem;
    PrintedTagVideo out;
    fs::path dir = fs::temp_directory_path() / ("horror-printed-tag-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string print = std::string("'") + HORROR_BINARY + "' tags print --out '" + (dir / "print").string() + "' >/dev/null";
    std::string video = std::string("'") + HORROR_TAG_VIDEO + "' printed '" + (dir / "print" / "Tag_01.png").string() +
                        "' '" + (dir / "tag.mp4").string() + "' '" + (dir / "tag.csv").string() + "' >/dev/null";
    if (std::system(print.c_str()) != 0 || std::system(video.c_str()) != 0) {
      out.error = "could not make the video in " + dir.string();
      return out;
    }
    out.file = dir / "tag.mp4";
    out.dir = dir;
    std::ifstream csv(dir / "tag.csv");
    std::string line;
    std::getline(csv, line);  // the header
    while (std::getline(csv, line)) {
      std::stringstream s(line);
      char comma;
      long f;
      std::array<Vec2, 4> q;
      s >> f;
      for (auto& p : q) s >> comma >> p.x >> comma >> p.y;
      out.truth[f] = q;
    }
    return out;
  }();
  return v;
}

}  // namespace horror::test
