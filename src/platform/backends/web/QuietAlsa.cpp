// The browser plays sound through Web Audio (SDL's emscripten driver): no ALSA to quiet,
// and no dynamic loader to reach one with.
#include "platform/backends/sdl/QuietAlsa.h"

namespace horror {

void silenceAlsa() {}

}  // namespace horror
