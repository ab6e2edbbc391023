// horror-play: the headless script runner of the web build, run by Node.
//   node horror-play.js --script FILE [--scenes DIR]... [--track FILE] [--seed N] [--verbose]
// The same as `horror play --headless`, on the web build's backends; Node gives it the
// machine's files.
#include <CLI/CLI.hpp>

#include "Headless.h"
#include "NavigationOptions.h"

using namespace horror;

int main(int argc, char** argv) {
  CLI::App app{"horror-play: a play script on the web build, headless"};
  HostOptions host;
  std::string script;
  bool verbose = false;
  std::vector<std::string> scenes;
  app.add_option("--script", script, "Play script (see docs/scripts.md)")->required();
  app.add_option("--scene", host.startScene, "Scene to open first");
  app.add_option("--scenes", scenes, "Folder of scene files (repeatable; default: the game's scenes/)");
  app.add_option("--settings", host.settingsFile, "Settings file (key = value lines)");
  app.add_option("--store", host.storePath, "Local key-value store file");
  app.add_option("--seed", host.seed, "Random seed");
  app.add_flag("--verbose", verbose, "Print the debug log on stderr");
  addNavigationOptions(app, host);
  CLI11_PARSE(app, argc, argv);
  for (auto& s : scenes) host.scenePaths.emplace_back(s);
  return runHeadless(host, script, verbose);
}
