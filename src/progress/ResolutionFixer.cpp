/*
 * Applies the resolution through onCreate() alone, so it registers no fields or operations.
 */
#include "progress/ResolutionFixer.h"

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"

namespace horror {

void ResolutionFixer::onCreate() { engine().setResolution(kWidth, kHeight, false); }

HORROR_COMPONENT(ResolutionFixer) {}

}  // namespace horror
