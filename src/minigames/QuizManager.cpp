/*
 * Shows the question numbered by the stored "QuizCount" and judges the chosen answer. onStart
 * either leaves through "ToGPS" or runs "Quiz" and fills the labels. AnswerCheck later reads the
 * same QuizCount, and its "Clear" record makes the next onStart skip that question. ScoreDecrease
 * works apart from this, on the run score in GameManager.
 */
#include "minigames/QuizManager.h"

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/components/flowchart/Flowchart.h"
#include "platform/components/ui/Text.h"
#include "progress/GameManager.h"

namespace horror {

namespace {
// An index outside the list gives an empty string, so a short answer list blanks its label instead
// of reading past the end.
std::string entry(const std::vector<std::string>& list, int index) {
  return index >= 0 && index < static_cast<int>(list.size()) ? list[index] : std::string();
}
}  // namespace

bool QuizManager::hasQuestion() const { return QuizCount >= 1 && QuizCount <= static_cast<int>(questions.size()); }

void QuizManager::execute(const char* block) {
  if (fc) fc->executeBlock(block);
}

void QuizManager::onStart() {
  QuizCount = engine().store().getInt("QuizCount");
  // A count of 0 or less means there is no question to ask, and it is tested first so that no
  // record is looked up for it.
  if (QuizCount <= 0 || engine().store().getString(recordKey(QuizCount)) == "Clear") {
    execute("ToGPS");
    return;
  }
  if (!hasQuestion()) {
    // Rather than an empty quiz that cannot be answered, the players move on.
    engine().log().write("QuizManager: no question " + std::to_string(QuizCount) + " in this scene");
    execute("ToGPS");
    return;
  }
  execute("Quiz");
  int n = QuizCount - 1;
  if (questionText) questionText->text = questions[n];
  const std::vector<std::string>* lists[] = {&answers1, &answers2, &answers3, &answers4};
  // Label k takes its text from list k at the question's index: for question 2, the third label
  // shows answers3[1].
  for (std::size_t k = 0; k < 4 && k < answerTexts.size(); ++k)
    if (answerTexts[k]) answerTexts[k]->text = entry(*lists[k], n);
}

void QuizManager::AnswerCheck(int i) {
  int n = QuizCount - 1;
  // The count is 1-based and the list 0-based: question 2 compares with realAnswers[1]. A question
  // with no entry there counts as answered wrong.
  if (n >= 0 && n < static_cast<int>(realAnswers.size()) && i == realAnswers[n]) {
    execute("QuizClear");
    engine().store().setString(recordKey(QuizCount), "Clear");
  } else {
    execute("QuizFail");
  }
}

void QuizManager::ScoreDecrease(int i) {
  if (GameManager::instance)
    GameManager::instance->score -= i;
  else
    engine().log().write("QuizManager: no run state, score unchanged");
}

HORROR_COMPONENT(QuizManager) {
  t.field("fc", &QuizManager::fc)
      .field("QuizCount", &QuizManager::QuizCount)
      .field("questionText", &QuizManager::questionText)
      .field("answerTexts", &QuizManager::answerTexts)
      .field("questions", &QuizManager::questions)
      .field("answers1", &QuizManager::answers1)
      .field("answers2", &QuizManager::answers2)
      .field("answers3", &QuizManager::answers3)
      .field("answers4", &QuizManager::answers4)
      .field("realAnswers", &QuizManager::realAnswers)
      .op("AnswerCheck", &QuizManager::AnswerCheck)
      .op("ScoreDecrease", &QuizManager::ScoreDecrease);
}

}  // namespace horror
