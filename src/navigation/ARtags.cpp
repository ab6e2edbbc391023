/*
 * Walks the object list and the tag-name list side by side and activates every object whose name
 * equals the router's target. Without a router nothing is activated.
 */
#include "navigation/ARtags.h"

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "progress/SceneMgr.h"

namespace horror {

void ARtags::onStart() {
  if (!SceneMgr::instance) {
    engine().log().write("ARtags: no SceneMgr");
    return;
  }
  if (codes.size() < objs.size())
    engine().log().write("ARtags: " + std::to_string(objs.size() - codes.size()) + " objects have no tag name");
  const std::string& target = SceneMgr::instance->_targetAR;
  // The shorter list ends the loop, so an object without a name stays as authored.
  for (std::size_t i = 0; i < objs.size() && i < codes.size(); ++i)
    if (codes[i] == target && objs[i]) objs[i]->setActive(true);
}

HORROR_COMPONENT(ARtags) { t.field("objs", &ARtags::objs).field("codes", &ARtags::codes); }

}  // namespace horror
