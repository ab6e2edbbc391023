// The play options of the location and AR backends: `--track FILE` replays a walked
// track, `--gpsd [HOST:PORT]` reads a receiver through gpsd; otherwise the location is
// scripted. The AR tracker is the simulated one (`tag NAME seen|lost`).
#pragma once

#include <CLI/CLI.hpp>

#include "Host.h"

namespace horror {

void addNavigationOptions(CLI::App& play, HostOptions& host);

}  // namespace horror
