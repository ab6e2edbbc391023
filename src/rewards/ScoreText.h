// On the ending scene: marks the run as finished ("GameEnd" = "True", so the
// title's start opens the ending from then on) and hands the score to the ending
// flowchart's integer variable "Score".
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace horror {

class Flowchart;

class ScoreText : public Component {
 public:
  ComponentRef<Flowchart> fc;

  void SetScore();
};

}  // namespace horror
