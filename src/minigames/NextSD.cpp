/*
 * Checks a typed answer and otherwise moves the "SD" dialogue on. AnswerChecker marks success in
 * the flowchart; a wrong answer and Btn_Skip share giveUp, which asks solved() whether that mark
 * is already there.
 */
#include "minigames/NextSD.h"

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/components/flowchart/Flowchart.h"
#include "platform/components/flowchart/DialogInput.h"
#include "platform/components/ui/InputField.h"
#include "platform/components/ui/Text.h"

namespace horror {

void NextSD::AnswerChecker() {
  if (inputTxt && inputTxt->text == kAnswer) {
    if (Txt) Txt->text = "정답";
    if (_flowchart && !solvedVariable.empty()) _flowchart->setBooleanVariable(solvedVariable, true);
    return;
  }
  giveUp(Fail);
}

void NextSD::Btn_Skip() { giveUp(Skip); }

bool NextSD::solved() const {
  // Without a flowchart or a variable name nothing counts as solved, so every skip empties the
  // field and shows its object.
  return _flowchart && !solvedVariable.empty() && _flowchart->getBooleanVariable(solvedVariable);
}

void NextSD::giveUp(const ObjectRef& shown) {
  // Read once up front, so clearing the field and showing the object follow the same answer even
  // if NextLine changes the variable.
  const bool done = solved();  // the riddle was answered: moving on costs nothing
  if (inputTxt && !done) inputTxt->setText("");
  GameObject* sd = engine().find("SD");
  DialogInput* dialogue = sd ? sd->getComponent<DialogInput>() : nullptr;
  if (dialogue)
    dialogue->NextLine();
  else
    engine().log().write("NextSD: no dialogue input on an object \"SD\"");
  if (shown && !done) shown->setActive(true);
}

HORROR_COMPONENT(NextSD) {
  t.field("inputTxt", &NextSD::inputTxt)
      .field("Txt", &NextSD::Txt)
      .field("Fail", &NextSD::Fail)
      .field("Skip", &NextSD::Skip)
      .field("_flowchart", &NextSD::_flowchart)
      .field("solvedVariable", &NextSD::solvedVariable)
      .op("AnswerChecker", &NextSD::AnswerChecker)
      .op("Btn_Skip", &NextSD::Btn_Skip);
}

}  // namespace horror
