/*
 * Flips the recorded state, then brings the button's image and the camera torch into line with it.
 */
#include "navigation/LightBtn.h"

#include "platform/services/ArTracker.h"
#include "platform/core/Engine.h"
#include "platform/components/ui/Image.h"

namespace horror {

void LightBtn::ToggleLight() {
  // Chosen before the flip: a button that is off takes sprite 1, the lit look. A missing image or
  // sprite does not stop the torch.
  const std::size_t look = isOn ? 0 : 1;
  isOn = !isOn;
  if (auto* image = gameObject().getComponent<Image>(); image && look < sprites.size()) image->sprite = sprites[look];
  // The AR camera device is the tracker's camera.
  if (ArTracker* camera = engine().service<ArTracker>())
    camera->setTorch(isOn);
  else
    engine().log().write("LightBtn: no AR camera");
}

HORROR_COMPONENT(LightBtn) {
  t.field("isOn", &LightBtn::isOn).field("sprites", &LightBtn::sprites).op("ToggleLight", &LightBtn::ToggleLight);
}

}  // namespace horror
