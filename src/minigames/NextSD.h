// A riddle whose answer is fixed: exactly "모나리자" (no case change, no trimming).
// A right answer shows "정답" and sets the flowchart boolean `solvedVariable`, which
// the scene checks when the story moves on; a wrong answer or a skip empties the
// field, moves the dialogue of the scene object "SD" on by one line and shows `Fail`
// or `Skip`. Once solved, a skip (or a wrong retype) only moves the dialogue on.
#pragma once

#include <string>

#include "platform/core/Component.h"

namespace horror {

class Flowchart;
class InputField;
class Text;

class NextSD : public Component {
 public:
  static constexpr const char* kAnswer = "모나리자";

  ComponentRef<InputField> inputTxt;
  ComponentRef<Text> Txt;
  ObjectRef Fail;
  ObjectRef Skip;
  ComponentRef<Flowchart> _flowchart;  // receives `solvedVariable`
  std::string solvedVariable;          // boolean set by a right answer ("" for none)

  void AnswerChecker();
  void Btn_Skip();

 private:
  void giveUp(const ObjectRef& shown);
  bool solved() const;
};

}  // namespace horror
