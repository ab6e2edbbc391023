/*
 * Registers the light with the component registry, exposing its settings under fixed names.
 */
#include "platform/Light.h"

#include "platform/Registry.h"

namespace horror {

HORROR_COMPONENT(Light) {
  t.field("intensity", &Light::intensity).field("color", &Light::color).field("range", &Light::range);
}

}  // namespace horror
