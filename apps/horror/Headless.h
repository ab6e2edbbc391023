// `horror play --headless --script FILE`: plays a script on the virtual clock and
// answers the process's exit status (0 passed, 1 failed, 2 unusable script or start).
#pragma once

#include <string>

#include "Host.h"

namespace horror {

int runHeadless(HostOptions host, const std::string& script, bool verbose);

}  // namespace horror
