// The host's backends that differ between the native build and the web build: each
// build links one definition of these (apps/horror/NativeBackends.cpp, or
// apps/web/WebBackends.cpp), chosen in CMake.
#pragma once

#include <memory>
#include <string>

#include "platform/core/Engine.h"
#include "platform/services/Http.h"

namespace horror {

// The app's one HTTP client (pictures, the one-time code).
std::shared_ptr<HttpClient> makeHttpClient();
// The camera named by --camera or the setting "camera", in place of the simulated tracker.
void installCameraSource(Engine& engine, const std::string& where);

}  // namespace horror
