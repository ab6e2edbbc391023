/*
 * Copies the typed text into the label each frame, and does nothing while either reference is
 * unset.
 */
#include "operator/OTPID.h"

#include "platform/core/Registry.h"
#include "platform/components/ui/InputField.h"
#include "platform/components/ui/Text.h"

namespace horror {

void OTPID::onUpdate() {
  if (_if && otpID) otpID->text = _if->text;
}

HORROR_COMPONENT(OTPID) { t.field("_if", &OTPID::_if).field("otpID", &OTPID::otpID); }

}  // namespace horror
