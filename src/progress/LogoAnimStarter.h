// The title's logo video: PlayVideo() starts the video player `vp`.
#pragma once

#include "platform/Component.h"
#include "platform/Handle.h"

namespace horror {

class VideoPlayer;

class LogoAnimStarter : public Component {
 public:
  ComponentRef<VideoPlayer> vp;

  void PlayVideo();
};

}  // namespace horror
