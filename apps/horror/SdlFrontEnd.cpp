/*
 * Plays the game in an SDL window, freely or driven by a script, and turns the outcome into an
 * exit status. The display is probed first, then the script is parsed, and only then is the host
 * built, whose engine callback opens the window. An unreadable or malformed script or a failed
 * start gives 2, a failing script 1.
 */
#include "SdlFrontEnd.h"

#include <SDL2/SDL.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "platform/backends/sdl/SdlWindow.h"

namespace horror {

void addSdlOptions(CLI::App& play, SdlPlayOptions& o) {
  play.add_option("--shot", o.shot, "Window: write a PNG of the canvas before leaving");
  play.add_option("--frames", o.frames, "Window: leave after this many frames");
  play.add_flag("--software", o.software, "Window: use the software renderer");
  play.add_flag("--no-panel", o.noPanel, "Window: hide the simulated-sensor panel");
}

bool sdlDisplayAvailable() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  // A variable that is set but empty counts as unset.
  if ((!x || !*x) && (!w || !*w)) return false;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    // A display was asked for: say why it is not used before the terminal takes over.
    std::cerr << "no window (" << (x && *x ? x : w) << "): " << SDL_GetError() << "; playing in the terminal\n";
    return false;
  }
  // The start was only a probe; the window is opened later, from the engine callback.
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return true;
}

std::optional<int> runSdlFrontEnd(HostOptions host, const SdlPlayOptions& o) {
  if (!sdlDisplayAvailable()) return std::nullopt;
  std::optional<Script> script;
  if (!o.script.empty()) {
    std::ifstream in(o.script);
    if (!in) {
      std::cerr << o.script << ": cannot be read\n";
      return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    auto parsed = parseScript(text.str(), o.script);
    if (auto* err = std::get_if<ScriptError>(&parsed)) {
      std::cerr << err->text() << "\n";
      return 2;
    }
    script = std::get<Script>(std::move(parsed));
    // A scripted run starts from a new store unless the caller named one, so earlier play cannot
    // change its result.
    host.freshStore = host.storePath.empty();
  }
  SdlWindowOptions wo;
  wo.software = o.software;
  wo.panel = !o.noPanel;
  auto window = std::make_shared<SdlWindow>(wo);
  std::optional<std::string> openError;
  // Runs for each engine the host builds: the first opens the window, and those after a restart
  // attach to the same one. A failed opening is remembered and not tried again.
  host.onEngine = [&](Engine& e) {
    if (!window->window() && !openError) openError = window->open(e);
    if (!openError) window->attach(e);
  };
  // A script plays on the virtual clock, as headless; free play on the real one.
  host.realTime = !script;
  host.logToStderr = false;  // the terminal gets warnings; the debug log goes to its file
  host.logToDataDir = !script;  // a scripted run is a test: no file in the user's data directory
  Host h(host);
  auto err = h.start();
  // Looked at before the start error, so a window that did not open leads to the terminal and not
  // to status 2.
  if (openError) {
    std::cerr << "no window (" << *openError << "); playing in the terminal\n";
    return std::nullopt;
  }
  if (err) {
    std::cerr << "start: " << *err << "\n";
    return 2;
  }
  int status = 0;
  if (script) {
    if (auto failure = runScript(*script, h)) {
      std::cerr << *failure << "\n";
      status = 1;
    } else {
      std::cout << "script passed: " << o.script << "\n";
    }
  }
  // After a script the loop runs only if a frame count was given, and adds that many frames;
  // without one the window closes at once.
  if (!script || o.frames >= 0) {
    const auto budget = std::chrono::microseconds(16667);
    for (long frame = 0; !window->closeRequested() && !h.engine().quitRequested(); ++frame) {
      if (o.frames >= 0 && frame >= o.frames) break;
      auto begin = std::chrono::steady_clock::now();
      h.engine().step();
      auto spent = std::chrono::steady_clock::now() - begin;
      // Free play is held to about 60 frames a second: a step of 5000 microseconds is followed by
      // a sleep of 11667. Frames after a script run unpaced.
      if (spent < budget && !script) std::this_thread::sleep_for(budget - spent);
    }
  }
  if (!o.shot.empty()) {
    if (auto e = window->capture(o.shot)) {
      std::cerr << "screenshot: " << *e << "\n";
      // A failed picture turns success into 1 but keeps an earlier failure's status.
      status = status ? status : 1;
    }
  }
  return status;
}

}  // namespace horror
