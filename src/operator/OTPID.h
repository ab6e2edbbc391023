// The operator's code display screen: mirrors the typed operator ID into the
// label the code display reads, every frame.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace horror {

class InputField;
class Text;

class OTPID : public Component {
 public:
  ComponentRef<InputField> _if;
  ComponentRef<Text> otpID;

  void onUpdate() override;
};

}  // namespace horror
