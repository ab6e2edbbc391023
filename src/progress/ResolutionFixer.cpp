#include "progress/ResolutionFixer.h"

#include "platform/Engine.h"
#include "platform/Registry.h"

namespace horror {

void ResolutionFixer::onCreate() { engine().setResolution(kWidth, kHeight, false); }

HORROR_COMPONENT(ResolutionFixer) {}

}  // namespace horror
