/*
 * Brings the tracker's state to the live image targets by walking the object tree from each root.
 * Per-frame events are matched by target name, while a resync asks the tracker about each target.
 * Without a tracker both leave the scene as it is.
 */
#include "platform/components/ArTargetSystem.h"

#include <functional>

#include "platform/services/ArTracker.h"
#include "platform/components/ImageTarget.h"

namespace horror {

namespace {
// Every live image target below `o` (named `name`, or any when `name` is null).
void forEachLiveTarget(GameObject& o, const std::string* name, const std::function<void(ImageTarget&)>& fn) {
  if (!o.activeInHierarchy()) return;
  for (auto& c : o.components())
    if (auto* t = dynamic_cast<ImageTarget*>(c.get()); t && t->isLive() && (!name || t->targetName == *name)) fn(*t);
  // A copied list, because fn may switch children on or off while the walk is under way.
  auto children = o.children();
  for (auto& child : children) forEachLiveTarget(*child, name, fn);
}
}  // namespace

void ArTargetSystem::sample(Engine& engine) {
  ArTracker* tracker = engine.service<ArTracker>();
  if (!tracker) return;
  for (const ArEvent& e : tracker->poll()) {
    for (GameObject* root : engine.roots())
      forEachLiveTarget(*root, &e.target, [&](ImageTarget& t) { t.setTracked(e.found); });
  }
}

void resyncImageTargets(Engine& engine) {
  ArTracker* tracker = engine.service<ArTracker>();
  if (!tracker) return;
  for (GameObject* root : engine.roots())
    forEachLiveTarget(*root, nullptr, [&](ImageTarget& t) {
      // setTracked() sets every child's active flag even when nothing changed, so targets already
      // in step are left alone.
      if (t.isTracked() != tracker->tracked(t.targetName)) t.setTracked(tracker->tracked(t.targetName));
    });
}

bool anyLiveImageTarget(Engine& engine) {
  bool any = false;
  for (GameObject* root : engine.roots()) forEachLiveTarget(*root, nullptr, [&](ImageTarget&) { any = true; });
  return any;
}

}  // namespace horror
