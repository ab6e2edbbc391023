#include "progress/LogoAnimStarter.h"

#include "platform/Engine.h"
#include "platform/Registry.h"
#include "platform/VideoPlayer.h"

namespace horror {

void LogoAnimStarter::PlayVideo() {
  if (vp)
    vp->Play();
  else
    engine().log().write("LogoAnimStarter: no video player");
}

HORROR_COMPONENT(LogoAnimStarter) { t.field("vp", &LogoAnimStarter::vp).op("PlayVideo", &LogoAnimStarter::PlayVideo); }

}  // namespace horror
