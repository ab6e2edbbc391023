/*
 * Derives tracking from two inputs: how often a target is armed and whether its tag is in view.
 * arm() and setInView() each change one input and then call update(), which stores a change of the
 * combined state and queues an event for poll(). The install function provides the tracker as the
 * engine's ArTracker and adds an ArTargetSystem, and the `tag` script command acts on that
 * service.
 */
#include "platform/simulated/SimulatedArTracker.h"

#include "platform/components/ArTargetSystem.h"
#include "platform/core/Engine.h"
#include "platform/script/Script.h"

namespace horror {

void SimulatedArTracker::arm(const std::string& target, bool on) {
  int& n = armed_[target];
  // Two arms and one disarm leave 1, so the target stays armed; a surplus disarm stays at 0.
  n = on ? n + 1 : (n > 0 ? n - 1 : 0);
  // armed() tests only for presence, so a zero entry, including one just created by the lookup
  // above, has to go. The reference n is dead after this.
  if (n == 0) armed_.erase(target);
  update(target);
}

bool SimulatedArTracker::armed(const std::string& target) const { return armed_.count(target) > 0; }

bool SimulatedArTracker::tracked(const std::string& target) const { return tracked_.count(target) > 0; }

void SimulatedArTracker::setInView(const std::string& target, bool inView) {
  if (inView)
    inView_.insert(target);
  else
    inView_.erase(target);
  update(target);
}

void SimulatedArTracker::update(const std::string& target) {
  const bool now = armed(target) && inView(target);
  const bool was = tracked(target);
  // Only a change is queued: arming an already tracked target again adds no event.
  if (now == was) return;
  if (now)
    tracked_.insert(target);
  else
    tracked_.erase(target);
  events_.push_back(ArEvent{target, now});
}

std::vector<ArEvent> SimulatedArTracker::poll() {
  std::vector<ArEvent> out(events_.begin(), events_.end());
  events_.clear();
  return out;
}

std::shared_ptr<SimulatedArTracker> installSimulatedArTracker(Engine& engine) {
  auto tracker = std::make_shared<SimulatedArTracker>();
  engine.provide<ArTracker>(tracker);
  engine.addSystem(std::make_shared<ArTargetSystem>());
  return tracker;
}

namespace {
// `tag NAME seen|lost`: puts a tag in front of the camera or takes it away, then
// plays one frame so that the next line sees the tracker's answer.
[[maybe_unused]] const bool registered =
    ScriptCommands::global().add({"tag", 2, 2, "tag NAME seen|lost   (an AR tag in front of the camera)",
                                  [](ScriptHost& h, const ScriptLine& l) -> StepResult {
                                    // The cast gives null for any other kind of tracker, and the
                                    // command then ends with an error text.
                                    auto* tracker = dynamic_cast<SimulatedArTracker*>(h.engine().service<ArTracker>());
                                    if (!tracker) return std::string("the AR tracker is not simulated");
                                    tracker->setInView(l.args[0], l.args[1] == "seen");
                                    return std::nullopt;
                                  },
                                  [](const ScriptLine& l) -> std::optional<std::string> {
                                    if (l.args[1] != "seen" && l.args[1] != "lost")
                                      return "\"" + l.args[1] + "\" is not seen or lost";
                                    return std::nullopt;
                                  },
                                  true});
}  // namespace

}  // namespace horror
