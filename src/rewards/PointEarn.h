// The reward panel of a mission scene: a counter that runs up to the mission's
// points, a claim button that adds them to the score, and, once per scene, the
// stage advance and the count of cleared missions for the quiz ("QuizCount").
// Both once-only marks live in the local store, so a replayed scene (after a
// return or a restart) awards nothing twice:
//   <scene name>          = "EP"      stage advance and "QuizCount" done
//   <scene name>"Point"   = "earned"  points added to the score
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace horror {

class Button;
class GameManager;
class SaveManager;
class Text;

class PointEarn : public Component {
 public:
  static constexpr double kStepSeconds = 0.02;  // pause between two counter steps

  ComponentRef<Text> pointText;  // shows the counter as digits followed by "P"
  int targetPoint = 0;           // points the mission awards (scene data)
  int speed = 1;                 // counter increase per step; must be above 0
  ComponentRef<Button> claimPoint;
  ComponentRef<SaveManager> sm;  // looked up when claiming
  ComponentRef<GameManager> gm;

  // Starts the count-up and, once per scene, advances the stage.
  void EarnPoint();
  // The claim: adds the counter's current value to the score, once per scene.
  void SendPoint();

  int point() const { return point_; }

 private:
  Routine CountUp();
  void show();
  int point_ = 0;  // the counter; never reset, so a second count-up ends at once
};

}  // namespace horror
