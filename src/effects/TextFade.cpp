#include "effects/TextFade.h"

#include "platform/GameObject.h"
#include "platform/Registry.h"

namespace horror {

void TextFade::attach() { text_ = gameObject().componentRef<Text>(); }

HORROR_COMPONENT(TextFade) {
  t.op("FadeTextToFullAlpha", &TextFade::FadeTextToFullAlpha).op("FadeTextToZero", &TextFade::FadeTextToZero);
}

}  // namespace horror
