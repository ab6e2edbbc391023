// horror: the game and its operator tools.
//   horror play [--headless --script FILE | --tui] [--track FILE | --gpsd]   play the game (a window when there is a display)
// Run `horror --help` or `horror play --help` for the options.
#include <CLI/CLI.hpp>
#include <iostream>

#include "CommandLine.h"
#include "CourseCommand.h"
#include "Headless.h"
#include "Host.h"
#include "NavigationOptions.h"
#include "SdlFrontEnd.h"
#include "ScenesCommand.h"
#include "ServeCommand.h"
#include "TagsCommand.h"
#include "Tui.h"
#include "platform/core/DataFolder.h"

using namespace horror;

// Registers the subcommands, makes sure the data folder is there, parses, and then plays if play
// was chosen. The serve and tags commands do their work in callbacks during the parse, while play
// only fills variables that are read afterwards. Playing tries the headless runner, then the
// window, then the terminal, each reached only when the one before it was not chosen or, for the
// window, gave no status.
int main(int argc, char** argv) {
  CLI::App app{"horror: a location-based AR horror mission game", "horror"};
  app.require_subcommand(1);

  HostOptions host;
  std::string script;
  bool headless = false, tui = false, verbose = false;
  std::vector<std::string> scenes;
  auto* play = app.add_subcommand("play", "Play the game (window, terminal, or a headless script)");
  play->add_flag("--headless", headless, "Run a script on the virtual clock, without any window");
  play->add_option("--script", script, "Play script (see docs/scripts.md)");
  play->add_flag("--tui", tui, "Play in the terminal: type script commands at a prompt");
  play->add_option("--scene", host.startScene, "Scene to open first");
  play->add_option("--scenes", scenes, "Folder of scene files (repeatable; default: the game's scenes/)");
  play->add_option("--settings", host.settingsFile, "Settings file (key = value lines)")->check(existingFile());
  play->add_option("--store", host.storePath, "Local key-value store file");
  play->add_option("--seed", host.seed, "Random seed");
  play->add_option("--log", host.logFile,
                   "The debug log: FILE, or - for standard output (default: horror.log in the data directory, "
                   "rotated at 4 MiB; headless: none)");
  play->add_flag("--verbose", verbose, "Headless: print the debug log on stderr");
  addNavigationOptions(*play, host);
  SdlPlayOptions window;
  addSdlOptions(*play, window);

  addServeCommand(app);
  addScenesCommand(app);
  addCourseCommand(app);
  play->add_option("--camera", host.camera, "Camera source: webcam[:N], /dev/videoN, a video file or a folder of pictures");
  addTagsCommand(app);

  addConventions(app, "horror " HORROR_VERSION);

  // Every command reads the scenes or the data folder's files; asking for the version
  // or the help needs neither.
  const std::string first = argc > 1 ? argv[1] : "";
  // Only the first word is looked at, so `horror play --help` still needs the data folder. With no
  // arguments the check is skipped and the parser deals with the missing subcommand.
  if (argc > 1 && first != "--version" && first != "--help" && first != "-h" && first != "help" &&
      !DataFolder::get().found()) {
    std::cerr << "horror: " << DataFolder::get().error() << "\n";
    return kUsageError;
  }
  if (auto status = parseCommandLine(app, argc, argv, std::cout, std::cerr)) return *status;

  if (play->parsed()) {
    for (auto& s : scenes) host.scenePaths.emplace_back(s);
    // Tested before --tui, so --headless wins when both are given.
    if (headless) return runHeadless(host, script, verbose);
    window.script = script;
    // No status from the window front end means falling back to the terminal with the same host
    // options.
    if (!tui)
      if (auto status = runSdlFrontEnd(host, window)) return *status;
    // Log lines on stderr would mix with the prompt and the screens, so they go to the data
    // directory. Both must be set before Host takes the options.
    host.logToStderr = false;
    host.logToDataDir = true;
    Host h(host);
    if (auto err = h.start()) {
      std::cerr << "start: " << *err << "\n";
      return 2;
    }
    return runTui(h, std::cin, std::cout);
  }
  return 0;
}
