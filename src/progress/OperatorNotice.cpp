/*
 * Puts the text into the message and then switches the panel on; closing only switches it off.
 * Openness is read from the panel's own active flag, so with no panel bound the notice counts as
 * closed.
 */
#include "progress/OperatorNotice.h"

#include "platform/components/ui/Text.h"
#include "platform/core/Registry.h"

namespace horror {

void OperatorNotice::Show(std::string text) {
  if (Text* t = message.get()) {
    t->richText = false;  // the operator's text, never markup
    t->text = std::move(text);
  }
  if (GameObject* p = panel.get()) p->setActive(true);
}

void OperatorNotice::Close() {
  if (GameObject* p = panel.get()) p->setActive(false);
}

bool OperatorNotice::IsOpen() {
  GameObject* p = panel.get();
  return p && p->activeSelf();
}

HORROR_COMPONENT(OperatorNotice) {
  t.field("panel", &OperatorNotice::panel)
      .field("message", &OperatorNotice::message)
      .op("Show", &OperatorNotice::Show)
      .op("Close", &OperatorNotice::Close);
}

}  // namespace horror
