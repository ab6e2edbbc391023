/*
 * Passes over a dialogue box on its own object that is not live, and does nothing when no live one
 * is found.
 */
#include "platform/components/flowchart/DialogInput.h"

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/components/flowchart/SayDialog.h"

namespace horror {

void DialogInput::NextLine() {
  SayDialog* d = gameObject().getComponent<SayDialog>();
  if (!d || !d->isLive()) d = SayDialog::findLive(engine());
  if (d) d->advance();
}

HORROR_COMPONENT(DialogInput) { t.op("NextLine", &DialogInput::NextLine); }

}  // namespace horror
