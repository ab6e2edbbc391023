/*
 * Places the sprite's rectangle in the world and reports it to the screen dump when the main
 * camera can see it. A sprite with no alpha or a scene without a camera adds nothing.
 */
#include "platform/components/SpriteRenderer.h"

#include "platform/components/Camera.h"
#include "platform/core/ScreenDump.h"
#include "platform/core/WorldTransform.h"

namespace horror {

std::array<Vec3, 4> SpriteRenderer::worldCorners() const {
  float hx = size.x / 2, hy = size.y / 2;
  const GameObject& o = gameObject();
  // Corners run around the edge from bottom-left, so neighbours in the array share a side.
  return {localToWorld(o, {-hx, -hy, 0}), localToWorld(o, {hx, -hy, 0}), localToWorld(o, {hx, hy, 0}),
          localToWorld(o, {-hx, hy, 0})};
}

void SpriteRenderer::dump(DumpWriter& w) const {
  if (color.a <= 0) return;  // faded out: nothing to see
  Camera* cam = Camera::main(engine());
  if (!cam) return;
  auto corners = worldCorners();
  if (auto r = cam->canvasBounds(corners)) w.addAt("Sprite", "", *r, sprite.path);
}

HORROR_COMPONENT(SpriteRenderer) {
  t.field("sprite", &SpriteRenderer::sprite)
      .field("color", &SpriteRenderer::color)
      .field("size", &SpriteRenderer::size)
      .field("sortingOrder", &SpriteRenderer::sortingOrder);
}

}  // namespace horror
