// A message from the operator, shown over whatever scene is open until the team
// closes it. On the long-lived "Team" object of the title; the text is shown as
// written (no rich-text tags).
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace horror {

class Text;

class OperatorNotice : public Component {
 public:
  ObjectRef panel;          // shown with the message
  ComponentRef<Text> message;

  void Show(std::string text);
  void Close();
  bool IsOpen();
};

}  // namespace horror
