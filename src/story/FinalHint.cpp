/*
 * Copies one stored value into the fill of the bars and the opacity of the text on each update.
 */
#include "story/FinalHint.h"

#include "platform/core/Registry.h"

namespace horror {

void FinalHint::onUpdate() {
  // Checking the size first keeps shorter lists in bounds.
  for (std::size_t i = 0; i < hintBars.size() && i < 2; ++i)
    if (hintBars[i]) hintBars[i]->fillAmount = fillAmount;
  if (hintText) hintText->color.a = fillAmount;
}

HORROR_COMPONENT(FinalHint) {
  t.field("fillAmount", &FinalHint::fillAmount)
      .field("hintBars", &FinalHint::hintBars)
      .field("hintText", &FinalHint::hintText)
      .op("FillChange", &FinalHint::FillChange);
}

}  // namespace horror
