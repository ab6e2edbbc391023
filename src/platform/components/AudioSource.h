// A sound source on an object: a clip from the scene's assets, played, stopped or
// fired once through the engine's audio backend (silent and recording when headless).
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Registry.h"

namespace horror {

class AudioSource : public Component {
 public:
  Asset clip;
  bool loop = false;
  bool playOnAwake = false;  // plays when the component is first enabled
  float volume = 1.0f;       // 0..1

  void Play();
  void Stop();
  void PlayOneShot();                      // the source's own clip, once, over whatever plays
  void playOneShot(const Asset& other);    // another clip, once
  bool isPlaying() const { return playing_; }

  void onEnable() override;
  void onDisable() override;
  void dump(DumpWriter& w) const override;

 private:
  bool playing_ = false;
  bool awoke_ = false;
};

}  // namespace horror
