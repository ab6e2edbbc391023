/*
 * Checks one typed word against a single answer and branches to Clear or Failed, which are also
 * registered as ops and can run without a check.
 */
#include "minigames/InputFieldChecker.h"

#include "minigames/TypedText.h"
#include "platform/components/MeshRenderer.h"
#include "platform/components/flowchart/Flowchart.h"
#include "platform/components/ui/InputField.h"

namespace horror {

void InputFieldChecker::Checking() {
  // Only the typed side is lowered here. A missing input field counts as an empty word.
  if (lowerTyped(_inputField ? _inputField->text : std::string()) == answer)
    Clear();
  else
    Failed();
}

// The flowchart and the renderer are tested separately, so either one works without the other.
void InputFieldChecker::Clear() {
  if (fc) fc->executeBlock(blockname);
  // The renderer's own material: other objects sharing the scene material stay dark.
  if (rend) rend->material().setTexture(kEmissionSlot, tex);
}

void InputFieldChecker::Failed() {
  if (_inputField) _inputField->setText("");
}

HORROR_COMPONENT(InputFieldChecker) {
  t.field("_inputField", &InputFieldChecker::_inputField)
      .field("answer", &InputFieldChecker::answer)
      .field("blockname", &InputFieldChecker::blockname)
      .field("fc", &InputFieldChecker::fc)
      .field("rend", &InputFieldChecker::rend)
      .field("tex", &InputFieldChecker::tex)
      .op("Checking", &InputFieldChecker::Checking)
      .op("Clear", &InputFieldChecker::Clear)
      .op("Failed", &InputFieldChecker::Failed);
}

}  // namespace horror
