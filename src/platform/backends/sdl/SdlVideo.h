// Video for the window. No video decoder is linked: a clip is shown as a sequence
// of PNG frames when a folder "CLIP.frames/" exists beside it (frames in name order,
// 30 per second, the last one held), else as the still "CLIP.png" (the clip's name
// with its extension replaced), else as a black screen. The picture covers the
// canvas until the clip is stopped. Requests are recorded as by RecordingVideo.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/Audio.h"

namespace horror {

class SdlVideo : public VideoBackend {
 public:
  static constexpr double kFramesPerSecond = 30;

  explicit SdlVideo(std::vector<std::filesystem::path> folders) : folders_(std::move(folders)) {}
  void play(const std::string& source, const std::string& clip) override;
  void stop(const std::string& source) override;

  // `now` is the game clock (seconds); the clip's first frame is at the first call after play().
  struct Frame {
    std::string clip;
    std::string picture;  // empty: nothing to show but black
  };
  std::optional<Frame> current(double now);
  MediaRecord record;

 private:
  std::vector<std::filesystem::path> folders_;
  std::string source_, clip_;
  std::vector<std::string> frames_;
  double started_ = -1;
  bool active_ = false;
};

}  // namespace horror
