// Applies the AR tracker's found and lost events to the image targets of the scene
// once per frame (input phase), so that tracking changes land between frames.
#pragma once

#include "platform/core/Engine.h"

namespace horror {

class ArTargetSystem : public System {
 public:
  void sample(Engine& engine) override;
};

// Sets every live image target of the scene to the present tracker's state, for when
// the tracker was replaced under a running scene (its events went to the old one).
void resyncImageTargets(Engine& engine);

// Whether the scene has an image target that is searched for now (a view through the camera).
bool anyLiveImageTarget(Engine& engine);

}  // namespace horror
