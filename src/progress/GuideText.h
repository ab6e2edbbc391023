// The safety guide on the title: when it starts, `guide` shows the eight rules,
// each "N.<indent=2%> sentence</indent>" (the tag indents a rule's wrapped lines),
// joined by two line breaks.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace horror {

class Text;

class GuideText : public Component {
 public:
  ComponentRef<Text> guide;

  static std::string text();
  void onStart() override;
};

}  // namespace horror
