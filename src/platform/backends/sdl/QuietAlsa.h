// Keeps ALSA's own stderr lines away before SDL opens the audio device. The native
// build reaches ALSA through the dynamic loader (sdl/QuietAlsa.cpp); the web build has
// no ALSA and no loader (web/QuietAlsa.cpp). src/CMakeLists.txt picks one of the two.
#pragma once

namespace horror {

void silenceAlsa();

}  // namespace horror
