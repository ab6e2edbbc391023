/*
 * Compares typed text with lists of accepted answers and reports the result through a stored
 * record, a flowchart block or an activated object. AnswerCheck handles one field and
 * MultiAnswerCheck a group; both lower the typed text first, compare through matches and finish in
 * succeed. The group check keeps its marks between calls, so fields can be solved over several
 * attempts.
 */
#include "minigames/InputFieldAnserChecker.h"

#include <algorithm>

#include "minigames/TypedText.h"
#include "platform/core/Engine.h"
#include "platform/components/flowchart/Flowchart.h"
#include "platform/components/ui/InputField.h"

namespace horror {

// An object must hold the single key multiAnswers, and an extra key is an error; anything else
// goes to the string list codec as it is.
ReadResult FieldCodec<MultiAnswerRow>::read(const json& j, MultiAnswerRow& row, LoadContext& c) {
  const json* list = &j;
  if (j.is_object()) {
    if (j.size() != 1 || !j.contains("multiAnswers")) return std::string("expected {\"multiAnswers\": [...]}");
    list = &j["multiAnswers"];
  }
  return FieldCodec<std::vector<std::string>>::read(*list, row.multiAnswers, c);
}

void InputFieldAnserChecker::storeRecord(const std::string& firstAnswer) {
  engine().store().setString(firstAnswer + StageName, "True");
}

// isBlock alone picks the outcome: when it is set without a flowchart, the complete object is not
// shown instead.
void InputFieldAnserChecker::succeed() {
  if (isBlock) {
    if (_flowchart) _flowchart->executeBlock(completeBlock);
  } else if (complete) {
    complete->setActive(true);
  }
}

// Both sides lowered: an accepted answer that the operator wrote with a capital
// (the course's stage 1 answer) is still matched, as the code form does.
bool InputFieldAnserChecker::matches(const std::string& accepted, const std::string& typedLowered) {
  return lowerTyped(accepted) == typedLowered;
}

void InputFieldAnserChecker::AnswerCheck() {
  std::string typed = lowerTyped(_inputField ? _inputField->text : std::string());
  // any_of is false for an empty list, so answers.front() exists whenever the branch below is
  // taken.
  if (std::any_of(answers.begin(), answers.end(), [&](const std::string& a) { return matches(a, typed); })) {
    if (!isHint) storeRecord(answers.front());
    succeed();
  } else if (failed) {
    failed->setActive(true);
  }
}

void InputFieldAnserChecker::MultiAnswerCheck() {
  // Grows the marks to one per field before they are indexed; marks already set are kept.
  if (multiIsCorrect.size() < multiInput.size()) multiIsCorrect.resize(multiInput.size(), 0);
  // Only the sum restarts, not the marks. With three fields, a first check that gets fields 0 and
  // 2 right counts 1, 1, 2 and fails; a second with field 1 right counts 1, 2, 3 and succeeds,
  // whatever the other two hold by then.
  x = 0;
  for (std::size_t i = 0; i < multiInput.size(); ++i) {
    std::string typed = lowerTyped(multiInput[i] ? multiInput[i]->text : std::string());
    if (i < answerList.size()) {
      const auto& row = answerList[i].multiAnswers;
      for (const auto& accepted : row) {
        if (!matches(accepted, typed)) continue;
        multiIsCorrect[i] = 1;
        storeRecord(row.front());
      }
    }
    x += multiIsCorrect[i];
    // With marks of 0 or 1 the sum can reach the field count only at the last field.
    if (x == static_cast<int>(multiInput.size())) {
      tempMultiCurrect = true;
      succeed();
    }
  }
  // Once the group has succeeded, later checks no longer show the failed object.
  if (!tempMultiCurrect && failed) failed->setActive(true);
}

HORROR_COMPONENT(InputFieldAnserChecker) {
  t.field("_flowchart", &InputFieldAnserChecker::_flowchart)
      .field("_inputField", &InputFieldAnserChecker::_inputField)
      .field("multiInput", &InputFieldAnserChecker::multiInput)
      .field("answers", &InputFieldAnserChecker::answers)
      .field("answerList", &InputFieldAnserChecker::answerList)
      .field("isBlock", &InputFieldAnserChecker::isBlock)
      .field("isHint", &InputFieldAnserChecker::isHint)
      .field("complete", &InputFieldAnserChecker::complete)
      .field("completeBlock", &InputFieldAnserChecker::completeBlock)
      .field("failed", &InputFieldAnserChecker::failed)
      .field("StageName", &InputFieldAnserChecker::StageName)
      .field("multiIsCorrect", &InputFieldAnserChecker::multiIsCorrect)
      .field("x", &InputFieldAnserChecker::x)
      .field("tempMultiCurrect", &InputFieldAnserChecker::tempMultiCurrect)
      .op("AnswerCheck", &InputFieldAnserChecker::AnswerCheck)
      .op("MultiAnswerCheck", &InputFieldAnserChecker::MultiAnswerCheck);
}

}  // namespace horror
