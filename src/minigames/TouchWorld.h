// Shared by the touch games: a touch's world point on the main camera (depth 0)
// and the scene object whose 2D shape is there.
#pragma once

#include "platform/services/Math.h"

namespace horror {

class Engine;
class GameObject;

Vec2 touchToWorld(Engine& engine, Vec2 screen);
GameObject* shapeObjectAt(Engine& engine, Vec2 world);

}  // namespace horror
