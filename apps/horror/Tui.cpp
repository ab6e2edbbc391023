#include "Tui.h"

#include <iostream>
#include <string>

#include "platform/core/ScreenDump.h"

namespace horror {

int runTui(Host& host, std::istream& in, std::ostream& out) {
  out << "horror — type a command (help lists them, quit leaves). Time runs on a virtual\n"
         "clock: each command plays one frame, `wait SECONDS` plays that long.\n\n";
  out << formatScreen(host.engine()) << "> " << std::flush;
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    ++number;
    if (text == "quit" || text == "exit") break;
    if (text == "help") {
      for (auto* c : ScriptCommands::global().all()) out << "  " << c->usage << "\n";
      out << "> " << std::flush;
      continue;
    }
    auto parsed = parseScriptLine(text, number);
    if (auto* err = std::get_if<std::string>(&parsed)) {
      out << "? " << *err << "\n> " << std::flush;
      continue;
    }
    auto& line = std::get<ScriptLine>(parsed);
    if (line.command.empty()) {
      host.engine().step();  // an empty line plays one frame
    } else if (auto failure = runScriptLine(line, host)) {
      out << "! " << *failure << "\n";
    } else if (line.command.rfind("expect", 0) == 0) {
      out << "ok\n";
    }
    if (host.engine().quitRequested()) {
      out << "the game quit\n";
      return 0;
    }
    out << formatScreen(host.engine()) << "> " << std::flush;
  }
  out << "\n";
  return 0;
}

}  // namespace horror
