/*
 * Connects a component to its object: engine access and routines go through the object, and a
 * change of the enabled flag is reported to the engine, which runs the hooks.
 */
#include "platform/core/Component.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Registry.h"

namespace horror {

Component::~Component() = default;

Engine& Component::engine() const { return object_->engine(); }

const std::string& Component::typeName() const {
  static const std::string unregistered = "(unregistered)";
  return type_ ? type_->name : unregistered;
}

void Component::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // Without an object only the flag is stored; the engine reads it once the component is attached.
  if (object_) object_->engine().componentToggled(*this);
}

bool Component::isLive() const { return live_; }

RoutineId Component::startRoutine(Routine r) { return object_->routines().start(std::move(r)); }
void Component::stopRoutine(RoutineId id) { object_->routines().stop(id); }
void Component::stopAllRoutines() { object_->routines().stopAll(); }
bool Component::isRoutineRunning(RoutineId id) const { return object_->routines().isRunning(id); }

}  // namespace horror
