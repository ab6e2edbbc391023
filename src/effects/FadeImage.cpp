/*
 * Looks up the object's Image for the shared AlphaBlink loop and registers the two fade starters
 * as named operations.
 */
#include "effects/FadeImage.h"

#include "platform/core/GameObject.h"
#include "platform/core/Registry.h"

namespace horror {

void FadeImage::attach() { image_ = gameObject().componentRef<Image>(); }

HORROR_COMPONENT(FadeImage) {
  t.op("FadeTextToFullAlpha", &FadeImage::FadeTextToFullAlpha).op("FadeTextToZero", &FadeImage::FadeTextToZero);
}

}  // namespace horror
