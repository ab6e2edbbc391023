// The title's logo video: PlayVideo() starts the video player `vp`.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace horror {

class VideoPlayer;

class LogoAnimStarter : public Component {
 public:
  ComponentRef<VideoPlayer> vp;

  void PlayVideo();
};

}  // namespace horror
