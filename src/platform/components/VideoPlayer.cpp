/*
 * Plays a clip through the video backend, keyed by the object's path, and decides its end from the
 * engine clock.
 */
#include "platform/components/VideoPlayer.h"

#include "platform/core/Engine.h"
#include "platform/core/ScreenDump.h"

namespace horror {

void VideoPlayer::Play() {
  engine().video().play(gameObject().path(), clip.path);
  playing_ = true;
  startedAt_ = engine().clock().time();
}

void VideoPlayer::Stop() {
  if (!playing_) return;
  engine().video().stop(gameObject().path());
  playing_ = false;
}

void VideoPlayer::onEnable() {
  if (playOnAwake && !awoke_) Play();
  // Set even when nothing played, so only the first enable can start the clip.
  awoke_ = true;
}

void VideoPlayer::onDisable() { Stop(); }

void VideoPlayer::onUpdate() {
  if (!playing_ || length <= 0) return;
  if (engine().clock().time() + 1e-7 < startedAt_ + length) return;
  if (loop) {
    // Adding the length avoids drift: with start 0 and length 2, an end noticed at 2.01 makes the
    // next one due at 4, not 4.01.
    startedAt_ += length;
  } else {
    engine().video().stop(gameObject().path());
    playing_ = false;
    // What the title shows next is waited for on this line (the logo film over it ends).
    engine().log().write("video ended: " + gameObject().path());
  }
  // The playing state is settled before any callback, so one that calls Play() again is not undone
  // here.
  invokeAll(onFinished, engine());
  // A listener may add another while these run; the copy keeps the loop valid.
  auto copy = listeners_;
  for (auto& fn : copy) fn();
}

void VideoPlayer::dump(DumpWriter& w) const {
  if (playing_) w.add("Video", clip.path, "playing");
}

HORROR_COMPONENT(VideoPlayer) {
  t.field("clip", &VideoPlayer::clip)
      .field("playOnAwake", &VideoPlayer::playOnAwake)
      .field("loop", &VideoPlayer::loop)
      .field("length", &VideoPlayer::length)
      .field("onFinished", &VideoPlayer::onFinished)
      .op("Play", &VideoPlayer::Play)
      .op("Stop", &VideoPlayer::Stop);
}

}  // namespace horror
