#include "platform/components/ImageTarget.h"

#include "platform/services/ArTracker.h"
#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/core/ScreenDump.h"

namespace horror {

void ImageTarget::onEnable() {
  ArTracker* tracker = engine().service<ArTracker>();
  if (!tracker) {
    engine().log().write("ImageTarget " + targetName + ": no AR tracker");
    setTracked(false);
    return;
  }
  tracker->arm(targetName, true);
  armedHere_ = true;
  // The found event of a tag already in view may have gone to no one; start from the
  // tracker's current state.
  setTracked(tracker->tracked(targetName));
}

void ImageTarget::onDisable() {
  if (!armedHere_) return;
  armedHere_ = false;
  if (ArTracker* tracker = engine().service<ArTracker>()) tracker->arm(targetName, false);
}

void ImageTarget::setTracked(bool tracked) {
  tracked_ = tracked;
  // Copy: activation hooks of the children may change the tree.
  auto children = gameObject().children();
  for (auto& child : children) child->setActive(tracked);
}

void ImageTarget::dump(DumpWriter& w) const {
  if (!targetName.empty()) w.listen("armed tags: " + targetName);
}

HORROR_COMPONENT(ImageTarget) { t.field("targetName", &ImageTarget::targetName); }

}  // namespace horror
