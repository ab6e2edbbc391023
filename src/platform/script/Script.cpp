/*
 * Turns play-script text into checked lines and runs them against a host's engine. parseScript
 * feeds each line to parseScriptLine, which splits it into words, looks the command up in the one
 * shared table and tests argument count and form there, so a script with a malformed line is
 * refused before a single command runs. runScript then looks each command up again and stops at
 * the first failure. Commands must therefore be in the table before a script that uses them is
 * parsed.
 */
#include "platform/script/Script.h"

#include "platform/core/BoundedJson.h"
#include "platform/core/Engine.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace horror {

ScriptCommands& ScriptCommands::global() {
  // Built on the first call, so static initializers in other source files can add commands
  // whatever order they run in.
  static ScriptCommands c;
  return c;
}

bool ScriptCommands::add(ScriptCommandInfo info) {
  auto name = info.name;
  // emplace keeps the entry already there: adding a second command of the same name changes
  // nothing and answers false.
  return commands_.emplace(name, std::move(info)).second;
}

const ScriptCommandInfo* ScriptCommands::find(const std::string& name) const {
  auto it = commands_.find(name);
  return it == commands_.end() ? nullptr : &it->second;
}

std::vector<const ScriptCommandInfo*> ScriptCommands::all() const {
  std::vector<const ScriptCommandInfo*> out;
  for (auto& [k, v] : commands_) out.push_back(&v);
  return out;
}

std::optional<double> scriptNumber(const std::string& s) {
  if (s.empty()) return std::nullopt;
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  // The end test refuses a word with a tail, such as 1.5x; the finite test refuses nan and inf,
  // which strtod reads as numbers.
  if (end != s.c_str() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<long long> scriptInteger(const std::string& s) {
  if (s.empty()) return std::nullopt;
  char* end = nullptr;
  // Base 10 is fixed, so 010 is ten, while 0x10 stops at the x and is refused, as is 2.0 at its
  // point.
  long long v = std::strtoll(s.c_str(), &end, 10);
  if (end != s.c_str() + s.size()) return std::nullopt;
  return v;
}

std::optional<bool> scriptBool(const std::string& s) {
  if (s == "true") return true;
  if (s == "false") return false;
  return std::nullopt;
}

std::function<std::optional<std::string>(const ScriptLine&)> scriptNumbersFrom(std::size_t first) {
  return [first](const ScriptLine& l) -> std::optional<std::string> {
    for (std::size_t i = first; i < l.args.size(); ++i)
      if (!scriptNumber(l.args[i])) return "\"" + l.args[i] + "\" is not a number";
    return std::nullopt;
  };
}

std::variant<ScriptMember, std::string> scriptMember(Engine& engine, const std::string& path,
                                                     const std::string& dotted, const char* what) {
  GameObject* o = engine.findAny(path);
  if (!o) return "no object \"" + path + "\" (scene " + engine.activeSceneName() + ")";
  // The first dot splits the text: A.b.c gives component A and member b.c. Whether that member
  // exists is left to the caller.
  auto dot = dotted.find('.');
  if (dot == std::string::npos) return std::string("write Component.") + what;
  Component* c = o->getComponent(dotted.substr(0, dot));
  if (!c) return "\"" + path + "\" has no " + dotted.substr(0, dot);
  return ScriptMember{c, dotted.substr(dot + 1)};
}

nlohmann::json scriptValue(const ScriptLine& line, std::size_t i) {
  // Quoting decides the type: "5" in quotes stays a text, a bare 5 becomes a number.
  if (line.quoted[i]) return line.args[i];
  auto value = parseBoundedJson(line.args[i]);
  if (!value) return line.args[i];
  return std::move(*value);
}

std::variant<ScriptLine, std::string> parseScriptLine(const std::string& text, int lineNumber) {
  ScriptLine out;
  out.line = lineNumber;
  std::vector<std::string> words;
  std::vector<bool> quoted;
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    // The carriage return counts as a blank because getline leaves it at the end of lines in files
    // with CRLF endings.
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    // Reached only where a new word would begin, so a#b is one word and keeps its #.
    if (c == '#') break;
    if (c == '"') {
      std::string w;
      ++i;
      bool closed = false;
      while (i < text.size()) {
        char d = text[i++];
        if (d == '\\') {
          if (i >= text.size()) return std::string("a text ends in a lone backslash");
          char e = text[i++];
          if (e == 'n') w += '\n';
          else if (e == '"' || e == '\\') w += e;
          else return std::string("unknown escape \\") + e;
        } else if (d == '"') {
          closed = true;
          break;
        } else {
          w += d;
        }
      }
      if (!closed) return std::string("a text is not closed by \"");
      if (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '#')
        return std::string("a text must be followed by a blank");
      words.push_back(std::move(w));
      // Pushed together with each word, here and below, since later code reads both lists by the
      // same index.
      quoted.push_back(true);
      continue;
    }
    std::string w;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r') {
      if (text[i] == '"') return std::string("a quote inside a word");
      w += text[i++];
    }
    words.push_back(std::move(w));
    quoted.push_back(false);
  }
  if (words.empty()) return out;  // blank or comment: command stays empty
  if (quoted[0]) return std::string("a line must start with a command");
  std::size_t first = 1;
  out.command = words[0];
  // Folds two words into one command name: expect text Title "Hi" becomes command "expect text"
  // with arguments Title and Hi.
  if (out.command == "expect") {
    if (words.size() < 2 || quoted[1]) return std::string("expect needs what to expect (scene, text, active, ...)");
    out.command += " " + words[1];
    first = 2;
  }
  for (std::size_t k = first; k < words.size(); ++k) {
    out.args.push_back(words[k]);
    out.quoted.push_back(quoted[k]);
  }
  const ScriptCommandInfo* info = ScriptCommands::global().find(out.command);
  if (!info) return "unknown command \"" + out.command + "\"";
  int n = static_cast<int>(out.args.size());
  if (n < info->minArgs || n > info->maxArgs) return "usage: " + info->usage;
  // Runs after the count test, so a check may index the first minArgs arguments without testing
  // the size.
  if (info->check)
    if (auto e = info->check(out)) return *e + " (usage: " + info->usage + ")";
  return out;
}

std::variant<Script, ScriptError> parseScript(const std::string& text, const std::string& file) {
  Script s;
  s.file = file;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Counts blank and comment lines too, though they are not stored, so messages point at the
    // right line of the file.
    ++number;
    auto r = parseScriptLine(line, number);
    if (auto* err = std::get_if<std::string>(&r)) return ScriptError{file, number, *err};
    auto& l = std::get<ScriptLine>(r);
    if (!l.command.empty()) s.lines.push_back(std::move(l));
  }
  return s;
}

StepResult runScriptLine(const ScriptLine& line, ScriptHost& host) {
  const ScriptCommandInfo* info = ScriptCommands::global().find(line.command);
  if (!info) return "unknown command \"" + line.command + "\"";
  if (auto failure = info->run(host, line)) return failure;
  // Skipped when the command failed or the engine was asked to quit.
  if (info->playsFrame && !host.engine().quitRequested()) host.engine().step();
  return std::nullopt;
}

std::optional<std::string> runScript(const Script& script, ScriptHost& host) {
  for (auto& line : script.lines)
    if (auto failure = runScriptLine(line, host)) return script.file + ":" + std::to_string(line.line) + ": " + *failure;
  return std::nullopt;
}

}  // namespace horror
