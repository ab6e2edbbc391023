#include "Tui.h"

#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <string>

#include "platform/core/ScreenDump.h"

namespace horror {

namespace {

// What a player types, in the order `help` lists them; everything else is for
// scripted runs and tests.
const char* const kPlayerCommands[] = {"tap", "tapat", "type",  "advance", "choose", "wait", "gps", "goto",
                                       "accel", "gyro", "touch", "tag",    "qr",     "dump"};

bool isPlayerCommand(const ScriptCommandInfo& c) {
  return std::find_if(std::begin(kPlayerCommands), std::end(kPlayerCommands),
                      [&](const char* n) { return c.name == n; }) != std::end(kPlayerCommands);
}

// `help`: what a player may do. The rest (`call`, `setfield`, `load`, … which reach past
// the game's own rules) and the assertions are for rehearsals and tests: `help script`.
void printHelp(std::ostream& out) {
  auto& commands = ScriptCommands::global();
  out << "play:\n";
  for (const char* name : kPlayerCommands)
    if (auto* c = commands.find(name)) out << "  " << c->usage << "\n";
  out << "  help   (this list)\n  help script   (rehearsal and test commands)\n  quit   (leave)\n";
}

void printScriptHelp(std::ostream& out) {
  std::vector<const ScriptCommandInfo*> other, checks;
  for (auto* c : ScriptCommands::global().all())
    if (!isPlayerCommand(*c)) (c->name.rfind("expect", 0) == 0 ? checks : other).push_back(c);
  out << "rehearsals (scripted runs; they can skip the game's own rules):\n";
  for (auto* c : other) out << "  " << c->usage << "\n";
  out << "test assertions:\n";
  for (auto* c : checks) out << "  " << c->usage << "\n";
}

}  // namespace

int runTui(Host& host, std::istream& in, std::ostream& out) {
  // Bold and colour of the game's texts when the output is a terminal that shows them.
  TextMarkup markup = &out == &std::cout && ansiTerminal(STDOUT_FILENO) ? TextMarkup::Ansi : TextMarkup::Plain;
  out << "horror — type a command (help lists them, quit leaves). Time runs on a virtual\n"
         "clock: each command plays one frame, `wait SECONDS` plays that long.\n\n";
  out << formatScreen(host.engine(), markup) << "> " << std::flush;
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    ++number;
    if (text == "quit" || text == "exit") break;
    if (text == "help" || text == "help script") {
      if (text == "help") printHelp(out);
      else printScriptHelp(out);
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
    } else if (line.command == "dump") {
      // The screen is printed below, after every command.
    } else if (auto failure = runScriptLine(line, host)) {
      out << "! " << *failure << "\n";
    } else if (line.command.rfind("expect", 0) == 0) {
      out << "ok\n";
    }
    if (host.engine().quitRequested()) {
      out << "the game quit\n";
      return 0;
    }
    out << formatScreen(host.engine(), markup) << "> " << std::flush;
  }
  out << "\n";
  return 0;
}

}  // namespace horror
