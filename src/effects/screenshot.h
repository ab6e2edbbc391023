// Captures the screen when the Space key goes down: a PNG at twice the screen
// resolution, named "shot_" + the clock time in seconds + ".png", in the folder
// of the setting `captures_dir`.
#pragma once

#include <string>

#include "platform/core/Component.h"

namespace horror {

class screenshot : public Component {
 public:
  bool TakeAShot = false;  // set by an editor preview; the running game uses Space

  // The file name of a capture taken at `seconds` ("shot_12.5.png").
  static std::string fileName(double seconds);
  void capture();
  void onUpdate() override;
};

}  // namespace horror
