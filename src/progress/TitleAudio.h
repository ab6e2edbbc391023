// The title sound: AudioPlay() fires the clip of the audio source on this object
// once, over whatever that source is playing.
#pragma once

#include "platform/core/Component.h"

namespace horror {

class AudioSource;

class TitleAudio : public Component {
 public:
  AudioSource* _as = nullptr;  // the audio source on this object, taken when it starts

  void AudioPlay();
  void onStart() override;
};

}  // namespace horror
