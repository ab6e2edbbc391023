// The four-choice question after each cleared mission. The question is chosen by
// the local "QuizCount" (missions cleared so far, raised by the points award); a
// question answered right ("Clear" under N followed by "Quiz") is not asked again.
// Flowchart contract: blocks "ToGPS", "Quiz", "QuizClear", "QuizFail".
#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"

namespace horror {

class Flowchart;
class Text;

class QuizManager : public Component {
 public:
  ComponentRef<Flowchart> fc;
  int QuizCount = 0;  // 1-based number of the current question
  ComponentRef<Text> questionText;
  std::vector<ComponentRef<Text>> answerTexts;  // four
  std::vector<std::string> questions;
  std::vector<std::string> answers1, answers2, answers3, answers4;
  std::vector<int> realAnswers;  // in the numbering the answer buttons pass

  void AnswerCheck(int i);
  // Lowers the run score by `i` points, with no lower bound.
  void ScoreDecrease(int i);

  void onStart() override;

  // The local store key of question `n`'s record: "2Quiz" for question 2.
  static std::string recordKey(int n) { return std::to_string(n) + "Quiz"; }

 private:
  bool hasQuestion() const;
  void execute(const char* block);
};

}  // namespace horror
