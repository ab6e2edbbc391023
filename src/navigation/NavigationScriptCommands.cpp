// Play-script command of the navigation: `goto target` puts the phone at the
// current mission's point (the router's target), as walking there would; the
// desktop window's N key runs it too.
#include "platform/core/Engine.h"
#include "platform/script/Script.h"
#include "platform/simulated/ScriptedSensors.h"
#include "progress/SceneMgr.h"

namespace horror {

namespace {

[[maybe_unused]] const bool gotoTarget = ScriptCommands::global().add(
    {"goto", 1, 1, "goto target   (the GPS fix moves to the current mission's point)",
     [](ScriptHost& h, const ScriptLine&) -> StepResult {
       Engine& e = h.engine();
       auto* loc = dynamic_cast<ScriptedLocation*>(&e.location());
       if (!loc) return std::string("the location service is not scripted");
       SceneMgr* router = SceneMgr::instance;
       if (!router || !router->isLive()) return std::string("no mission point: the router is not running");
       // The router's point stays at 0, 0 until the run sets out for its first mission.
       if (router->_targetLat == 0 && router->_targetLon == 0) return std::string("no mission point yet");
       loc->setFix(static_cast<float>(router->_targetLat), static_cast<float>(router->_targetLon), e.clock().time());
       return std::nullopt;
     },
     [](const ScriptLine& l) -> std::optional<std::string> {
       if (l.args[0] != "target") return "goto takes \"target\", not \"" + l.args[0] + "\"";
       return std::nullopt;
     },
     true});

}  // namespace

}  // namespace horror
