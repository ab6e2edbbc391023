// A picture on the canvas: a sprite from the scene's assets or a downloaded
// texture, tinted by `color`, shown in part by `fillAmount` (0..1, for gauges).
#pragma once

#include <memory>

#include "platform/core/Component.h"
#include "platform/services/Math.h"
#include "platform/core/Registry.h"
#include "platform/services/Texture.h"

namespace horror {

class Image : public Component {
 public:
  Asset sprite;
  Color color;
  float fillAmount = 1.0f;
  bool raycastTarget = true;  // covers what is behind it for taps

  // A picture that replaces the sprite (a download); null restores the sprite.
  void setTexture(std::shared_ptr<Texture> t) { texture_ = std::move(t); }
  const std::shared_ptr<Texture>& texture() const { return texture_; }
  // What is shown: the downloaded picture's source, else the sprite's path.
  std::string source() const;

  bool blocksTap() const override { return raycastTarget; }
  void dump(DumpWriter& w) const override;

 private:
  std::shared_ptr<Texture> texture_;
};

}  // namespace horror
