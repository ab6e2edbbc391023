/*
 * Turns play requests into a time-based choice of one PNG frame path. play() collects the frames
 * for a clip, current() picks one by the game clock while the clip is active, and stop() ends it.
 */
#include "platform/backends/sdl/SdlVideo.h"

#include <algorithm>
#include <cmath>

#include "platform/backends/sdl/AssetPaths.h"

namespace horror {

void SdlVideo::play(const std::string& source, const std::string& clip) {
  record.add("video " + source + " " + clip);
  source_ = source;
  clip_ = clip;
  frames_.clear();
  started_ = -1;
  active_ = true;
  std::filesystem::path p(clip);
  std::error_code ec;
  if (auto dir = findAsset(p.replace_extension(".frames").string(), folders_);
      dir && std::filesystem::is_directory(*dir, ec)) {
    for (auto& e : std::filesystem::directory_iterator(*dir, ec))
      if (e.path().extension() == ".png") frames_.push_back(e.path().string());
    // The sort is by text, so "10.png" comes before "2.png" unless the numbers are zero-padded.
    std::sort(frames_.begin(), frames_.end());
  }
  if (frames_.empty())
    if (auto still = findAsset(std::filesystem::path(clip).replace_extension(".png").string(), folders_))
      frames_.push_back(still->string());
}

void SdlVideo::stop(const std::string& source) {
  record.add("video-stop " + source);
  // A stop from a source other than the one that played last leaves the picture up.
  if (source == source_) active_ = false;
}

std::optional<SdlVideo::Frame> SdlVideo::current(double now) {
  if (!active_) return std::nullopt;
  if (started_ < 0) started_ = now;
  Frame f{clip_, {}};
  if (!frames_.empty()) {
    // Half a second after the first call gives index 15; a clock that ran backwards gives 0.
    auto i = static_cast<std::size_t>(std::max(0.0, std::floor((now - started_) * kFramesPerSecond)));
    f.picture = frames_[std::min(i, frames_.size() - 1)];
  }
  return f;
}

}  // namespace horror
