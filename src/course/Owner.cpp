/*
 * Registers the four text members of Owner as named fields of the component.
 */
#include "course/Owner.h"

#include "platform/core/Registry.h"

namespace horror {

HORROR_COMPONENT(Owner) {
  t.field("email", &Owner::email)
      .field("name", &Owner::name)
      .field("age", &Owner::age)
      .field("organization", &Owner::organization);
}

}  // namespace horror
