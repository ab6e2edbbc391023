/*
 * Runs a round as a chain of coroutines. RandomAnswer draws the word order and starts Question,
 * which shows a word and drains the bar; a button press enters QuestionAnswer, which stops that
 * timer and then either goes on through Answered or fails the round. The two sides meet in isGame:
 * Question raises it when a word can be answered, a press lowers it, and if it is still up when
 * the bar runs out, the time is over. onUpdate turns answerCount into lamps and story blocks.
 */
#include "minigames/BombGame.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/components/flowchart/Flowchart.h"
#include "platform/components/ui/Button.h"
#include "platform/components/ui/Slider.h"
#include "platform/components/ui/Text.h"
#include "platform/components/ui/Toggle.h"

namespace horror {

std::vector<int> BombGame::getRandomInt(int length, int min, int max) {
  std::vector<int> out;
  // Widened before subtracting, so max - min cannot overflow an int. An empty or reversed range
  // ends in an empty result.
  long long room = static_cast<long long>(max) - min;
  if (length > room) {
    // Redrawing could never find a further distinct value.
    engine().log().write("BombGame: " + std::to_string(length) + " distinct values asked from a range of " +
                         std::to_string(std::max(0LL, room)));
    length = static_cast<int>(std::max(0LL, room));
  }
  while (static_cast<int>(out.size()) < length) {
    int v = engine().random().range(min, max);
    if (std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
  }
  return out;
}

void BombGame::RandomAnswer() {
  // The start button stays on screen during a round: a second press would start a
  // second timer while the first one still decides the time-out.
  if (round_) {
    engine().log().write("BombGame: a round is under way; start ignored");
    return;
  }
  round_ = true;
  // A mark left true from an earlier round would keep a time-out on that question from failing.
  isCorrect.assign(kQuestions, false);
  isGame = true;
  // Six distinct values out of 0..5 form a permutation, so each word comes up once, for example 3,
  // 0, 5, 1, 4, 2.
  answers = getRandomInt(kQuestions, 0, kQuestions);
  isFirst = true;
  startRoutine(Question());
}

void BombGame::QuestionStart() {
  isFirst = true;
  startRoutine(Question());
}

void BombGame::NewQuestion() { startRoutine(Question()); }

void BombGame::setButtons(bool interactable) {
  for (auto& b : btns)
    if (b) b->interactable = interactable;
}

void BombGame::execute(const char* block) {
  if (fc) fc->executeBlock(block);
}

Routine BombGame::Question() {
  if (showText) showText->color = Color{1, 1, 1, 1};
  if (!isFirst) {
    if (showText) showText->text = "정답!";
    co_await Wait::seconds(1.0);
  }
  isFirst = false;
  if (showText) {
    int index = questionCount >= 0 && questionCount < static_cast<int>(answers.size()) ? answers[questionCount] : -1;
    showText->text = index >= 0 && index < static_cast<int>(answerString.size()) ? answerString[index] : std::string();
    // The debug log follows what the players read, as it follows the story's lines.
    engine().log().write("BombGame: calls " + showText->text);
    // With eight colours the draw is from 0..4, with three from 0..2; with none the word keeps the
    // white set above.
    int drawable = std::min<int>(kDrawnColours, static_cast<int>(colors.size()));
    if (drawable > 0) {
      lastColour_ = engine().random().range(0, drawable);
      showText->color = colors[lastColour_];
    }
  }
  // Held back until the word is visible: questionCount already points at it during the pause, so
  // an early press would be judged against an unseen word.
  setButtons(true);
  // The bar advances by steps, not by the clock: a slow frame rate lengthens the time allowed.
  float elapsed = 0;
  isGame = true;
  while (isGame && elapsed < 1.0f) {
    if (SL) SL->setValue(SL->value - kTimerStep);
    elapsed += kTimerStep;
    co_await Wait::seconds(kTimerStep);
  }
  if (SL) SL->setValue(1.0f);
  engine().log().write(std::to_string(tempCount));
  // In a first round, answering word 0 moves questionCount to 1 while tempCount is still 0, so
  // isCorrect[0] is read here. A wrong press has already run QuestionFail and lowered isGame, so
  // the failure is not run twice.
  bool answered = tempCount >= 0 && tempCount < static_cast<int>(isCorrect.size()) && isCorrect[tempCount];
  if (!answered && isGame) QuestionFail();
  if (tempCount != kQuestions - 1) ++tempCount;
}

void BombGame::QuestionAnswer(int i) {
  // Stops the current timer at its next step. The next Question waits a second before raising
  // isGame again, which gives the old loop time to leave.
  isGame = false;
  setButtons(false);
  if (questionCount >= 0 && questionCount < static_cast<int>(answers.size()) && i == answers[questionCount]) {
    isCorrect[questionCount] = true;
    ++questionCount;
    Answered();
  } else {
    engine().log().write("실패");
    QuestionFail();
  }
}

void BombGame::Answered() {
  ++answerCount;
  if (answerCount == static_cast<int>(answers.size()))
    GameOver();
  else
    startRoutine(Question());
}

void BombGame::QuestionFail() {
  engine().log().write("실패");
  setButtons(false);
  execute("Fail");
  // answerCount must drop to zero along with the lamps, or onUpdate would switch one on again.
  questionCount = answerCount = tempCount = 0;
  for (int i = 1; i < static_cast<int>(t.size()) && i <= 5; ++i)
    if (t[i]) t[i]->setIsOn(false);
  isGame = false;
  isPrint = false;
  round_ = false;
}

void BombGame::GameOver() {
  setButtons(false);
  execute("Clear");
  isGame = false;
  round_ = false;
}

void BombGame::onUpdate() {
  if (answerCount == 0) return;
  if (answerCount >= 1 && answerCount <= 5 && answerCount < static_cast<int>(t.size()) && t[answerCount])
    t[answerCount]->setIsOn(true);
  if (answerCount == 2) execute("Step3");
  // The count stays at 3 over many frames; isPrint lets "Step4" start once, and QuestionFail
  // clears it for the next try.
  if (answerCount == 3) {
    if (isPrint) return;
    execute("Step4");
    isPrint = true;
  }
  if (answerCount == 5) {
    if (fc) fc->stopBlock("Step4");
    execute("Step5");
  }
}

HORROR_COMPONENT(BombGame) {
  t.field("fc", &BombGame::fc)
      .field("btns", &BombGame::btns)
      .field("colors", &BombGame::colors)
      .field("showText", &BombGame::showText)
      .field("answerString", &BombGame::answerString)
      .field("SL", &BombGame::SL)
      .field("t", &BombGame::t)
      .field("answers", &BombGame::answers)
      .field("questionCount", &BombGame::questionCount)
      .field("answerCount", &BombGame::answerCount)
      .field("tempCount", &BombGame::tempCount)
      .field("isGame", &BombGame::isGame)
      .field("isFirst", &BombGame::isFirst)
      .field("isPrint", &BombGame::isPrint)
      .op("RandomAnswer", &BombGame::RandomAnswer)
      .op("QuestionStart", &BombGame::QuestionStart)
      .op("NewQuestion", &BombGame::NewQuestion)
      .op("QuestionAnswer", &BombGame::QuestionAnswer)
      .op("Answered", &BombGame::Answered)
      .op("QuestionFail", &BombGame::QuestionFail)
      .op("GameOver", &BombGame::GameOver);
}

}  // namespace horror
