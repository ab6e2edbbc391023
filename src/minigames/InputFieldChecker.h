// A password field: the typed word, lower-cased, against `answer`. A right word
// starts `blockname` and lights up `rend` by setting `tex` as the "_EmissionMap"
// texture of the renderer's own material; a wrong word empties the field.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Registry.h"

namespace horror {

class Flowchart;
class InputField;
class MeshRenderer;

class InputFieldChecker : public Component {
 public:
  static constexpr const char* kEmissionSlot = "_EmissionMap";

  ComponentRef<InputField> _inputField;
  std::string answer;  // lower case; one with capitals never matches
  std::string blockname;
  ComponentRef<Flowchart> fc;
  ComponentRef<MeshRenderer> rend;
  Asset tex;

  void Checking();
  void Clear();
  void Failed();
};

}  // namespace horror
