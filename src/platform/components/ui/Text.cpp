/*
 * Describes a label in the screen dump, passing its text on with the tags still in it, and
 * registers its scene fields.
 */
#include "platform/components/ui/Text.h"

#include <cstdio>

#include "platform/core/Registry.h"
#include "platform/core/ScreenDump.h"

namespace horror {

void Text::dump(DumpWriter& w) const {
  std::string state;
  // An opaque label has an empty state; at alpha 0.5 it is "alpha=0.50".
  if (color.a < 1.0f) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "alpha=%.2f", color.a);
    state = buf;
  }
  w.add("Text", text, state);
}

HORROR_COMPONENT(Text) {
  t.field("text", &Text::text)
      .field("color", &Text::color)
      .field("fontSize", &Text::fontSize)
      .field("alignment", &Text::alignment)
      .field("bestFit", &Text::bestFit)
      .field("minFontSize", &Text::minFontSize)
      .op("SetText", &Text::SetText);
}

}  // namespace horror
