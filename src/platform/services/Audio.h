// Audio and video services. The recording backends are silent and keep what was
// asked, so tests observe play, stop and one-shot; the SDL front end plays for real.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace horror {

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  // `source` names the playing object (its path), `clip` the asset path.
  virtual void play(const std::string& source, const std::string& clip, bool loop, float volume) = 0;
  virtual void stop(const std::string& source) = 0;
  virtual void playOneShot(const std::string& source, const std::string& clip, float volume) = 0;
};

class VideoBackend {
 public:
  virtual ~VideoBackend() = default;
  virtual void play(const std::string& source, const std::string& clip) = 0;
  virtual void stop(const std::string& source) = 0;
};

// A list of event lines shared by the recording backends.
class MediaRecord {
 public:
  void add(std::string line);
  std::vector<std::string> events() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
};

// Lines: "play SOURCE CLIP", "stop SOURCE", "oneshot SOURCE CLIP".
class RecordingAudio : public AudioBackend {
 public:
  void play(const std::string& source, const std::string& clip, bool loop, float volume) override;
  void stop(const std::string& source) override;
  void playOneShot(const std::string& source, const std::string& clip, float volume) override;
  MediaRecord record;
};

// Lines: "video SOURCE CLIP", "video-stop SOURCE".
class RecordingVideo : public VideoBackend {
 public:
  void play(const std::string& source, const std::string& clip) override;
  void stop(const std::string& source) override;
  MediaRecord record;
};

}  // namespace horror
