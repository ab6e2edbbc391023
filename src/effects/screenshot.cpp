/*
 * Saves a screenshot named after the clock time when Space goes down.
 */
#include "effects/screenshot.h"

#include <filesystem>

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/components/ScreenCapture.h"
#include "platform/services/FloatText.h"

namespace horror {

std::string screenshot::fileName(double seconds) {
  // The shortest text that reads back as the same single-precision value (12.5, 3, 0.1).
  return "shot_" + shortestFloatText(static_cast<float>(seconds)) + ".png";
}

// Two captures at the same clock value get the same file name. The log line is written only when
// captureScreenshot reports success.
void screenshot::capture() {
  TakeAShot = false;
  Engine& e = engine();
  std::filesystem::path dir = e.settings().get("captures_dir");
  // The clock value is narrowed to single precision in the name, so 12.5 gives "shot_12.5.png".
  auto file = dir / fileName(e.clock().time());
  if (captureScreenshot(e, file, 2)) e.log().write("screen captured: " + file.filename().string());
}

void screenshot::onUpdate() {
  if (engine().input().keyDown("space")) capture();
}

HORROR_COMPONENT(screenshot) { t.field("TakeAShot", &screenshot::TakeAShot); }

}  // namespace horror
