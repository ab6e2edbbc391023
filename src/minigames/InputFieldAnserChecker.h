// Checks typed answers of the spelling mission: one field against a list of
// accepted answers, or several fields at once, each against its own row. ASCII
// letters compare without case on both sides (the course's answer may carry a
// capital), everything else exactly, nothing trimmed. A right answer stores "True" under the first accepted answer followed by
// `StageName`, then starts `completeBlock` or shows `complete`; a wrong one shows `failed`.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Registry.h"

namespace horror {

class Flowchart;
class InputField;

// The accepted answers of one field of a multi-answer check.
struct MultiAnswerRow {
  std::vector<std::string> multiAnswers;
};

template <>
struct FieldCodec<MultiAnswerRow> {
  // {"multiAnswers": ["...", ...]}, or the bare list.
  static ReadResult read(const json& j, MultiAnswerRow& row, LoadContext& c);
  static json write(const MultiAnswerRow& row) { return {{"multiAnswers", row.multiAnswers}}; }
  static std::string name() { return "answers"; }
};

class InputFieldAnserChecker : public Component {
 public:
  // Settings.
  ComponentRef<Flowchart> _flowchart;
  ComponentRef<InputField> _inputField;
  std::vector<ComponentRef<InputField>> multiInput;
  std::vector<std::string> answers;        // lower case; the first names the stored record
  std::vector<MultiAnswerRow> answerList;  // one row per entry of multiInput
  bool isBlock = false;
  bool isHint = false;  // a hint field: the single check stores no record
  ObjectRef complete;
  std::string completeBlock;
  ObjectRef failed;
  std::string StageName;

  // State; marks and the multi success are never reset during the scene.
  std::vector<int> multiIsCorrect;
  int x = 0;
  bool tempMultiCurrect = false;

  void AnswerCheck();
  void MultiAnswerCheck();

 private:
  void succeed();
  static bool matches(const std::string& accepted, const std::string& typedLowered);
  void storeRecord(const std::string& firstAnswer);
};

}  // namespace horror
