// A text label. The text keeps its rich-text tags (<color=red>, <b>, <indent=2%>);
// the renderer interprets them; the screen dump prints them for the terminal.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/services/Math.h"

namespace horror {

class Text : public Component {
 public:
  std::string text;
  Color color;            // with alpha, 0..1; fades change color.a
  int fontSize = 36;      // canvas pixels
  std::string alignment = "left";  // left, center, right
  // The font shrinks (down to minFontSize) until the text fits its rectangle, so a
  // long value never runs over what lies below it.
  bool bestFit = false;
  int minFontSize = 12;

  void SetText(std::string t) { text = std::move(t); }
  bool blocksTap() const override { return false; }
  void dump(DumpWriter& w) const override;
};

}  // namespace horror
