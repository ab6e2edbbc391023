/*
 * Passes a source's requests to the engine's audio backend under the object's path, so Play and
 * Stop must see the same path to mean the same sound. playing_ follows Play and Stop alone;
 * one-shots leave it untouched and are not stopped by Stop.
 */
#include "platform/components/AudioSource.h"

#include "platform/core/Engine.h"
#include "platform/core/ScreenDump.h"

namespace horror {

void AudioSource::Play() {
  if (clip.empty()) return;
  engine().audio().play(gameObject().path(), clip.path, loop, volume);
  playing_ = true;
}

void AudioSource::Stop() {
  if (!playing_) return;
  engine().audio().stop(gameObject().path());
  playing_ = false;
}

void AudioSource::PlayOneShot() { playOneShot(clip); }

void AudioSource::playOneShot(const Asset& other) {
  if (other.empty()) return;
  engine().audio().playOneShot(gameObject().path(), other.path, volume);
}

void AudioSource::onEnable() {
  if (playOnAwake && !awoke_) Play();
  // Set at the first enable even when nothing played, so switching the object off and on does not
  // start the clip again.
  awoke_ = true;
}

void AudioSource::onDisable() {
  // A source on an inactive object falls silent, as on the phone.
  if (playing_) Stop();
}

void AudioSource::dump(DumpWriter& w) const {
  if (playing_) w.add("Sound", clip.path, loop ? "playing, loop" : "playing");
}

HORROR_COMPONENT(AudioSource) {
  t.field("clip", &AudioSource::clip)
      .field("loop", &AudioSource::loop)
      .field("playOnAwake", &AudioSource::playOnAwake)
      .field("volume", &AudioSource::volume)
      .op("Play", &AudioSource::Play)
      .op("Stop", &AudioSource::Stop)
      .op("PlayOneShot", &AudioSource::PlayOneShot);
}

}  // namespace horror
