/*
 * Runs the hold and fade of a picture on a private colour that is copied to the sprite or image on
 * each update. The routine changes only that copy's alpha, so both kinds of picture share one
 * fade.
 */
#include "effects/FadeSprite.h"

#include <algorithm>

#include "platform/components/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/components/SpriteRenderer.h"
#include "platform/components/ui/Image.h"

namespace horror {

void FadeSprite::onStart() {
  // Once, after the first activation's routine set alpha to 1: the authored colour wins then.
  if (auto* s = gameObject().getComponent<SpriteRenderer>())
    _color = s->color;
  else if (auto* i = gameObject().getComponent<Image>())
    _color = i->color;
}

void FadeSprite::onUpdate() {
  if (auto* s = gameObject().getComponent<SpriteRenderer>())
    s->color = _color;
  else if (auto* i = gameObject().getComponent<Image>())
    i->color = _color;
}

Routine FadeSprite::show() {
  if (!isNotAudio)
    if (auto* a = gameObject().getComponent<AudioSource>()) a->PlayOneShot();
  // A finished run leaves the alpha at 0, so a new activation has to make the picture opaque
  // again.
  _color.a = 1;
  co_await Wait::seconds(fadeTime);
  // Taken after the hold, so the fade begins at full alpha. With a start at 13.0 s, the alpha at
  // 13.25 s is 0.75.
  StartTime = static_cast<float>(engine().clock().time());
  while (true) {
    // Clamping makes the alpha exactly 0 after one second; the next pass, 0.02 s later, ends the
    // run.
    if (_color.a <= 0) {
      bool spawned = isSpawned;
      GameObject& self = gameObject();
      if (spawned) self.destroy();
      self.setActive(false);  // ends this routine
      co_return;
    }
    float elapsed = static_cast<float>(engine().clock().time()) - StartTime;
    _color.a = 1 - std::clamp(elapsed, 0.0f, 1.0f);
    co_await Wait::seconds(0.02);
  }
}

HORROR_COMPONENT(FadeSprite) {
  t.field("fadeTime", &FadeSprite::fadeTime)
      .field("isNotAudio", &FadeSprite::isNotAudio)
      .field("isSpawned", &FadeSprite::isSpawned);
}

}  // namespace horror
