// A sound source on an object: its clip, played through the engine's audio
// backend under the object's path.
#pragma once

#include "platform/Component.h"
#include "platform/Registry.h"

namespace horror {

class AudioSource : public Component {
 public:
  Asset clip;
  float volume = 1;  // 0..1
  bool loop = false;
  bool playOnAwake = false;

  void Play();
  void Stop();
  // The clip once, overlapping whatever the source is playing.
  void PlayOneShot();

  void onEnable() override {
    if (playOnAwake) Play();
  }
};

}  // namespace horror
