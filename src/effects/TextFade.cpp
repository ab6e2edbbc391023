/*
 * Looks up the object's Text for the shared AlphaBlink loop and registers the fade starters as
 * operations.
 */
#include "effects/TextFade.h"

#include "platform/core/GameObject.h"
#include "platform/core/Registry.h"

namespace horror {

void TextFade::attach() { text_ = gameObject().componentRef<Text>(); }

HORROR_COMPONENT(TextFade) {
  t.op("FadeTextToFullAlpha", &TextFade::FadeTextToFullAlpha).op("FadeTextToZero", &TextFade::FadeTextToZero);
}

}  // namespace horror
