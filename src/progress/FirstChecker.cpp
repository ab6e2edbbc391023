/*
 * Passes the stored first-game mark to the flowchart and starts the location service, both once at
 * start.
 */
#include "progress/FirstChecker.h"

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/components/flowchart/Flowchart.h"

namespace horror {

void FirstChecker::onStart() {
  // A stored value other than "false" leaves the flowchart's variable as it was.
  if (engine().store().getString("isFirstGame") == "false") {
    if (fc) fc->setBooleanVariable("isFirstGame", false);
    else engine().log().write("FirstChecker: no flowchart to tell");
  }
  engine().location().start(0.1f, 0.1f);  // metres: accuracy and update distance
  dummyFloat = engine().location().lastData().latitude;
}

HORROR_COMPONENT(FirstChecker) { t.field("fc", &FirstChecker::fc).field("dummyFloat", &FirstChecker::dummyFloat); }

}  // namespace horror
