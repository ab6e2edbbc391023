/*
 * Passes the source's clip and settings to the audio backend. The object's path identifies the
 * sound, so Stop reaches what Play started under the same path. An unset clip makes both play
 * calls do nothing.
 */
#include "platform/AudioSource.h"

#include "platform/Engine.h"

namespace horror {

void AudioSource::Play() {
  if (!clip.empty()) engine().audio().play(gameObject().path(), clip.path, loop, volume);
}

// Does not look at the clip, so a sound can still be stopped after the clip was cleared.
void AudioSource::Stop() { engine().audio().stop(gameObject().path()); }

void AudioSource::PlayOneShot() {
  if (!clip.empty()) engine().audio().playOneShot(gameObject().path(), clip.path, volume);
}

HORROR_COMPONENT(AudioSource) {
  t.field("clip", &AudioSource::clip)
      .field("volume", &AudioSource::volume)
      .field("loop", &AudioSource::loop)
      .field("playOnAwake", &AudioSource::playOnAwake)
      .op("Play", &AudioSource::Play)
      .op("Stop", &AudioSource::Stop)
      .op("PlayOneShot", &AudioSource::PlayOneShot);
}

}  // namespace horror
