// The timed question game: six answer buttons carry six words; one word at a time
// is shown in a random colour and must be answered within a draining bar of 67
// steps of 0.015 s (each step at least one frame). Six right answers in a row clear
// the game, a wrong answer or a time-out fails it. The game talks to its scene only
// through the flowchart blocks "Step3", "Step4", "Step5", "Clear" and "Fail".
#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/services/Math.h"

namespace horror {

class Button;
class Flowchart;
class Slider;
class Text;
class Toggle;

class BombGame : public Component {
 public:
  static constexpr int kQuestions = 6;
  static constexpr float kTimerStep = 0.015f;  // seconds per bar step, and the bar drop per step
  static constexpr int kDrawnColours = 5;      // only colours 0..4 are ever drawn

  // Settings.
  ComponentRef<Flowchart> fc;
  std::vector<ComponentRef<Button>> btns;  // button i is bound to QuestionAnswer(i)
  std::vector<Color> colors;               // at least five
  ComponentRef<Text> showText;
  std::vector<std::string> answerString;  // word i belongs to button i
  ComponentRef<Slider> SL;                // the time bar, 0..1
  std::vector<ComponentRef<Toggle>> t;    // lamps; 1..5 are driven, 0 never

  // Run state.
  std::vector<int> answers = std::vector<int>(kQuestions, 0);
  std::vector<bool> isCorrect = std::vector<bool>(kQuestions, false);
  int questionCount = 0;
  int answerCount = 0;
  int tempCount = 0;
  bool isGame = false;
  bool isFirst = false;
  bool isPrint = false;

  // `length` distinct integers from [min, max), in draw order. Asking for more than
  // the range holds gives only as many as it holds (a log line says so).
  std::vector<int> getRandomInt(int length, int min, int max);

  void RandomAnswer();
  void QuestionStart();
  void NewQuestion();
  void QuestionAnswer(int i);
  void Answered();
  void QuestionFail();
  void GameOver();

  void onUpdate() override;

  int lastColourIndex() const { return lastColour_; }  // the colour drawn for the shown word; -1 before

 private:
  Routine Question();
  void setButtons(bool interactable);
  void execute(const char* block);
  int lastColour_ = -1;
  bool round_ = false;  // from RandomAnswer until the clear or the failure
};

}  // namespace horror
