/*
 * Plays one script against a Host and turns the outcome into an exit status. The script is read
 * and parsed before the Host is built, so an unusable one starts no engine.
 */
#include "Headless.h"

#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/script/Script.h"

namespace horror {

int runHeadless(HostOptions host, const std::string& script, bool verbose) {
  if (script.empty()) {
    std::cerr << "horror play: --headless needs --script FILE\n";
    return 2;
  }
  std::ifstream in(script);
  if (!in) {
    std::cerr << script << ": cannot be read\n";
    return 2;
  }
  std::stringstream text;
  text << in.rdbuf();
  auto parsed = parseScript(text.str(), script);
  if (auto* err = std::get_if<ScriptError>(&parsed)) {
    std::cerr << err->text() << "\n";
    return 2;
  }
  // Without a store path the Host puts both store and local database in a temporary folder.
  host.freshStore = host.storePath.empty();
  host.logToStderr = verbose;
  Host h(host);
  if (auto err = h.start()) {
    std::cerr << "start: " << *err << "\n";
    return 2;
  }
  if (auto failure = runScript(std::get<Script>(parsed), h)) {
    std::cerr << *failure << "\n";
    return 1;
  }
  std::cout << "script passed: " << script << "\n";
  return 0;
}

}  // namespace horror
