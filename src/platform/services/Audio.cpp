/*
 * Keeps each playback request as one line of text in a list instead of playing it. A mutex guards
 * the list, and readers get a copy, so they can look through it while other threads add lines.
 */
#include "platform/services/Audio.h"

namespace horror {

void MediaRecord::add(std::string line) {
  std::lock_guard lock(mutex_);
  events_.push_back(std::move(line));
}

std::vector<std::string> MediaRecord::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

void MediaRecord::clear() {
  std::lock_guard lock(mutex_);
  events_.clear();
}

// Loop and volume are not recorded.
void RecordingAudio::play(const std::string& source, const std::string& clip, bool, float) {
  record.add("play " + source + " " + clip);
}
void RecordingAudio::stop(const std::string& source) { record.add("stop " + source); }
void RecordingAudio::playOneShot(const std::string& source, const std::string& clip, float) {
  record.add("oneshot " + source + " " + clip);
}
void RecordingVideo::play(const std::string& source, const std::string& clip) {
  record.add("video " + source + " " + clip);
}
void RecordingVideo::stop(const std::string& source) { record.add("video-stop " + source); }

}  // namespace horror
