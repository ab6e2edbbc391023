#include "platform/backends/sdl/QuietAlsa.h"

#include <dlfcn.h>

namespace horror {

namespace {
extern "C" void quietAlsa(const char*, int, const char*, int, const char*, ...) {}
}  // namespace

// ALSA prints its own lines on stderr for every device it cannot open (a machine
// without a sound card gives a dozen); SDL loads it by name, so the same library
// is reached here and told to keep quiet. Without ALSA there is nothing to do.
void silenceAlsa() {
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
  if (!alsa) alsa = dlopen("libasound.so.2", RTLD_NOW);
  if (!alsa) return;
  if (auto set = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"))) set(quietAlsa);
}

}  // namespace horror
