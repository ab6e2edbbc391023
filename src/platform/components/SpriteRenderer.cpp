#include "platform/components/SpriteRenderer.h"

namespace horror {

HORROR_COMPONENT(SpriteRenderer) {
  t.field("sprite", &SpriteRenderer::sprite)
      .field("color", &SpriteRenderer::color)
      .field("size", &SpriteRenderer::size)
      .field("sortingOrder", &SpriteRenderer::sortingOrder);
}

}  // namespace horror
