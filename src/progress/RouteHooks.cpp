/*
 * Defines the two receiver pointers, null until a receiver registers itself.
 */
#include "progress/RouteHooks.h"

namespace horror {

TargetPointReceiver* TargetPointReceiver::current = nullptr;
ArTargetReceiver* ArTargetReceiver::current = nullptr;

}  // namespace horror
