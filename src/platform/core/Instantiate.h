// Copies of scene objects made at run time (a ball from its template): the copy
// has the source's name, tag, transform, children and components, each component's
// settings carried over through the registry (object references keep pointing at
// the same scene objects). The copy is active and joins the scene at once.
#pragma once

#include <string>

namespace horror {

class Engine;
class GameObject;

// Answers the new root below `parent` (nullptr: the scene root), or nullptr with a
// log line when a component of the source cannot be copied.
GameObject* instantiate(Engine& engine, const GameObject& source, GameObject* parent);

}  // namespace horror
