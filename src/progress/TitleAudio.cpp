#include "progress/TitleAudio.h"

#include "platform/components/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Registry.h"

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
