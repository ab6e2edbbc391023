#include "minigames/NextSD.h"

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/components/flowchart/DialogInput.h"
#include "platform/components/ui/InputField.h"
#include "platform/components/ui/Text.h"

namespace horror {

void NextSD::AnswerChecker() {
  if (inputTxt && inputTxt->text == kAnswer) {
    if (Txt) Txt->text = "정답";
    return;
  }
  giveUp(Fail);
}

void NextSD::Btn_Skip() { giveUp(Skip); }

void NextSD::giveUp(const ObjectRef& shown) {
  if (inputTxt) inputTxt->setText("");
  GameObject* sd = engine().find("SD");
  DialogInput* dialogue = sd ? sd->getComponent<DialogInput>() : nullptr;
  if (dialogue)
    dialogue->NextLine();
  else
    engine().log().write("NextSD: no dialogue input on an object \"SD\"");
  if (shown) shown->setActive(true);
}

HORROR_COMPONENT(NextSD) {
  t.field("inputTxt", &NextSD::inputTxt)
      .field("Txt", &NextSD::Txt)
      .field("Fail", &NextSD::Fail)
      .field("Skip", &NextSD::Skip)
      .op("AnswerChecker", &NextSD::AnswerChecker)
      .op("Btn_Skip", &NextSD::Btn_Skip);
}

}  // namespace horror
