// Shows the display form of whatever is typed into a field, recomputed every frame.
// The display form replaces four lower-case letters, in this order, each at every
// occurrence: 'o' -> '0', 'i' -> '1', 'e' -> '3', 'a' -> '4'. Every other character
// (capital letters, digits, Hangul) passes unchanged; the form is not reversible.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace horror {

class InputField;
class Text;

class SecretCodeMaker : public Component {
 public:
  ComponentRef<InputField> _if;   // where the code is typed
  ComponentRef<Text> secretCode;  // shows the display form

  static std::string displayForm(std::string text);
  void onUpdate() override;
};

}  // namespace horror
