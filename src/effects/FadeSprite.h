// Shows a picture (a sprite, else an interface image), optionally with its sound,
// holds it `fadeTime` seconds, fades it out over one second (sampled every 0.02 s)
// and hides it, or destroys it when `isSpawned`. Restarts on each activation.
#pragma once

#include "platform/core/Component.h"
#include "platform/services/Math.h"

namespace horror {

class FadeSprite : public Component {
 public:
  float fadeTime = 3;      // seconds fully opaque before the fade-out
  bool isNotAudio = false;
  bool isSpawned = false;

  float startTime() const { return StartTime; }
  Color color() const { return _color; }

  void onEnable() override { startRoutine(show()); }
  void onStart() override;
  void onUpdate() override;

 private:
  Routine show();
  float StartTime = 0;  // clock time the fade-out began, seconds
  Color _color{0, 0, 0, 0};
};

}  // namespace horror
