// Audio through SDL2_mixer: each playing object has a channel; play() on an object
// replaces what it played, a one-shot takes a free channel of its own. Clips are
// files below the scene folders (WAV, OGG, MP3, FLAC). Every request is also
// recorded as by RecordingAudio, so a windowed run can be checked like a headless one.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/services/Audio.h"

struct Mix_Chunk;

namespace horror {

class Log;

class SdlAudio : public AudioBackend {
 public:
  SdlAudio(std::vector<std::filesystem::path> folders, Log* log);
  ~SdlAudio() override;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  // Opens the audio device; false (with a log line) when there is none: requests
  // are then recorded only.
  bool open();
  bool isOpen() const { return open_; }

  void play(const std::string& source, const std::string& clip, bool loop, float volume) override;
  void stop(const std::string& source) override;
  void playOneShot(const std::string& source, const std::string& clip, float volume) override;

  // The object's clip is sounding now.
  bool playing(const std::string& source) const;
  MediaRecord record;

 private:
  Mix_Chunk* chunk(const std::string& clip);
  std::vector<std::filesystem::path> folders_;
  Log* log_;
  bool open_ = false;
  std::map<std::string, Mix_Chunk*> chunks_;
  std::map<std::string, int> channels_;  // source -> channel
};

}  // namespace horror
