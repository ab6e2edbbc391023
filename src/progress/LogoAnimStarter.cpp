/*
 * Forwards the PlayVideo operation to the player in vp; without one, the call only writes a log
 * line.
 */
#include "progress/LogoAnimStarter.h"

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/components/VideoPlayer.h"

namespace horror {

void LogoAnimStarter::PlayVideo() {
  if (vp)
    vp->Play();
  else
    engine().log().write("LogoAnimStarter: no video player");
}

HORROR_COMPONENT(LogoAnimStarter) { t.field("vp", &LogoAnimStarter::vp).op("PlayVideo", &LogoAnimStarter::PlayVideo); }

}  // namespace horror
