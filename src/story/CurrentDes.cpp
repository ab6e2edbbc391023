/*
 * Writes the flowchart's integer "CurrentDes" into the label as decimal text on each update.
 */
#include "story/CurrentDes.h"

#include <string>

#include "platform/core/Registry.h"

namespace horror {

void CurrentDes::onUpdate() {
  if (fc && t_) t_->text = std::to_string(fc->getIntegerVariable("CurrentDes"));
}

HORROR_COMPONENT(CurrentDes) { t.field("fc", &CurrentDes::fc); }

}  // namespace horror
