#include "progress/TitleAudio.h"

#include "platform/AudioSource.h"
#include "platform/Engine.h"
#include "platform/Registry.h"

namespace horror {

void TitleAudio::onStart() { _as = gameObject().getComponent<AudioSource>(); }

void TitleAudio::AudioPlay() {
  // A call before the first frame (a flowchart at load) finds the source too.
  if (!_as) _as = gameObject().getComponent<AudioSource>();
  if (_as)
    _as->PlayOneShot();
  else
    engine().log().write("TitleAudio: no AudioSource on " + gameObject().path());
}

HORROR_COMPONENT(TitleAudio) { t.op("AudioPlay", &TitleAudio::AudioPlay); }

}  // namespace horror
