// The window front end of `horror play`: the game in an SDL2 window, played with
// the mouse and keyboard, sensors simulated by keys (docs/desktop.md).
#pragma once

#include <optional>
#include <string>

#include "Host.h"

namespace CLI {
class App;
}

namespace horror {

struct SdlPlayOptions {
  std::string script;       // play this script in the window (virtual clock), then leave
  std::string shot;         // write a screenshot of the canvas here before leaving
  int frames = -1;          // leave after this many frames (with --shot: the picture's frame)
  bool software = false;    // the software renderer
  bool noPanel = false;     // no sensor panel
};

void addSdlOptions(CLI::App& play, SdlPlayOptions& options);

// A display can be used: DISPLAY or WAYLAND_DISPLAY is set and SDL video starts.
bool sdlDisplayAvailable();

// Plays in a window; nothing when no window can be opened (the caller falls back
// to the terminal), else the exit status.
std::optional<int> runSdlFrontEnd(HostOptions host, const SdlPlayOptions& options);

}  // namespace horror
