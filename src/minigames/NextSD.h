// A riddle whose answer is fixed: exactly "모나리자" (no case change, no trimming).
// A right answer shows "정답"; a wrong answer or a skip empties the field, moves the
// dialogue of the scene object "SD" on by one line and shows `Fail` or `Skip`.
#pragma once

#include "platform/core/Component.h"

namespace horror {

class InputField;
class Text;

class NextSD : public Component {
 public:
  static constexpr const char* kAnswer = "모나리자";

  ComponentRef<InputField> inputTxt;
  ComponentRef<Text> Txt;
  ObjectRef Fail;
  ObjectRef Skip;

  void AnswerChecker();
  void Btn_Skip();

 private:
  void giveUp(const ObjectRef& shown);
};

}  // namespace horror
