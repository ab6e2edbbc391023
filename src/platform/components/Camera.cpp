#include "platform/components/Camera.h"

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/core/WorldTransform.h"

namespace horror {

void Camera::setOrthographic(bool on) {
  orthographic = on;
  ++projectionVersion_;
}

Vec3 Camera::screenToWorld(Vec2 screen, float depth) const {
  const Engine& e = engine();
  float w = static_cast<float>(std::max(1, e.screenWidth()));
  float h = static_cast<float>(std::max(1, e.screenHeight()));
  float halfH = orthographic ? orthographicSize : depth * std::tan(fieldOfView * 3.14159265f / 360.0f);
  float halfW = halfH * w / h;
  float ox = (screen.x / w * 2 - 1) * halfW;
  float oy = (screen.y / h * 2 - 1) * halfH;
  // The camera looks along its +z axis, x right, y up.
  Quat r = worldRotation(gameObject());
  return worldPosition(gameObject()) + r.rotate(Vec3{ox, oy, depth});
}

Camera* Camera::main(Engine& engine) {
  Camera* first = nullptr;
  std::vector<GameObject*> stack;
  for (auto* root : engine.roots()) {
    stack.push_back(root);
    while (!stack.empty()) {
      GameObject* o = stack.back();
      stack.pop_back();
      if (!o->activeInHierarchy()) continue;
      if (auto* c = o->getComponent<Camera>(); c && c->isLive()) {
        if (o->tag == "MainCamera") return c;
        if (!first) first = c;
      }
      for (auto it = o->children().rbegin(); it != o->children().rend(); ++it) stack.push_back(it->get());
    }
  }
  return first;
}

HORROR_COMPONENT(Camera) {
  t.field("orthographic", &Camera::orthographic)
      .field("orthographicSize", &Camera::orthographicSize)
      .field("fieldOfView", &Camera::fieldOfView)
      .field("backgroundColor", &Camera::backgroundColor);
}

}  // namespace horror
