/*
 * Describes an image in the screen dump and registers its scene fields; fill and alpha are
 * reported only below 1.
 */
#include "platform/components/ui/Image.h"

#include <cstdio>

#include "platform/core/ScreenDump.h"

namespace horror {

std::string Image::source() const {
  if (texture_) return texture_->source;
  return sprite.path;
}

void Image::dump(DumpWriter& w) const {
  std::string state;
  char buf[64];
  if (fillAmount < 1.0f) {
    std::snprintf(buf, sizeof buf, "fill=%.2f", fillAmount);
    state = buf;
  }
  // Fill 0.5 with alpha 0.25 gives "fill=0.50 alpha=0.25"; the joining space appears only after a
  // fill part.
  if (color.a < 1.0f) {
    std::snprintf(buf, sizeof buf, "%salpha=%.2f", state.empty() ? "" : " ", color.a);
    state += buf;
  }
  w.add("Image", source(), state);
}

HORROR_COMPONENT(Image) {
  t.field("sprite", &Image::sprite)
      .field("color", &Image::color)
      .field("fillAmount", &Image::fillAmount)
      .field("raycastTarget", &Image::raycastTarget);
}

}  // namespace horror
