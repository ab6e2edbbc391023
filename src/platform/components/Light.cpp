/*
 * Registers the light's intensity, colour and range as scene fields.
 */
#include "platform/components/Light.h"

#include "platform/core/Registry.h"

namespace horror {

HORROR_COMPONENT(Light) {
  t.field("intensity", &Light::intensity).field("color", &Light::color).field("range", &Light::range);
}

}  // namespace horror
