// The play script: one command per line, `#` starts a comment outside quotes,
// words are separated by blanks, texts are double-quoted ("\"" and "\\" escape).
// The commands are documented in docs/scripts.md; ScriptCommands.cpp defines them,
// and other modules may add commands of their own (ScriptCommands::add).
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <variant>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace horror {

class Component;
class Engine;

struct ScriptLine {
  int line = 0;                    // 1-based line number in the file
  std::string command;             // e.g. "tap", or "expect text" for the expect family
  std::vector<std::string> args;   // the words and texts after the command
  std::vector<bool> quoted;        // per argument: written as a quoted text
};

struct Script {
  std::string file;
  std::vector<ScriptLine> lines;
};

struct ScriptError {
  std::string file;
  int line = 0;
  std::string message;
  std::string text() const { return file + ":" + std::to_string(line) + ": " + message; }
};

// The engine a script drives, and a way to restart the app on the same store and database.
class ScriptHost {
 public:
  virtual ~ScriptHost() = default;
  virtual Engine& engine() = 0;
  virtual void restart() = 0;
};

// Outcome of one command: nothing when it held, else the failure message.
using StepResult = std::optional<std::string>;

struct ScriptCommandInfo {
  std::string name;
  int minArgs = 0, maxArgs = 0;
  std::string usage;
  std::function<StepResult(ScriptHost&, const ScriptLine&)> run;
  // Checks the arguments when the script is parsed (numbers, keywords); a message when malformed.
  std::function<std::optional<std::string>(const ScriptLine&)> check = {};
  // A command that changes a sensor: the runner plays one frame after it, so the
  // next line sees the game's answer (`run` itself plays none, so a front end can
  // give the same input inside a frame of its own).
  bool playsFrame = false;
};

class ScriptCommands {
 public:
  static ScriptCommands& global();
  bool add(ScriptCommandInfo info);
  const ScriptCommandInfo* find(const std::string& name) const;
  std::vector<const ScriptCommandInfo*> all() const;

 private:
  std::map<std::string, ScriptCommandInfo> commands_;
};

// Argument readers shared by every module's commands: a whole word as a finite
// number, an integer, or true/false; nothing when the word is something else.
std::optional<double> scriptNumber(const std::string& word);
std::optional<long long> scriptInteger(const std::string& word);
std::optional<bool> scriptBool(const std::string& word);
// A check (for ScriptCommandInfo::check) that the arguments from `first` on are numbers.
std::function<std::optional<std::string>(const ScriptLine&)> scriptNumbersFrom(std::size_t first);

// "Component.member" on the object at `path`: the component and the member's name,
// or a message naming what is missing. `what` names the member kind ("field", "Operation").
struct ScriptMember {
  Component* component = nullptr;
  std::string member;
};
std::variant<ScriptMember, std::string> scriptMember(Engine& engine, const std::string& path,
                                                     const std::string& dotted, const char* what);
// Argument `i` as a JSON value: a quoted text stays a text; a word is read as JSON
// when it parses (numbers, true, [1, 2]) and as a text otherwise.
nlohmann::json scriptValue(const ScriptLine& line, std::size_t i);

// Parses a whole script; the first malformed line is reported.
std::variant<Script, ScriptError> parseScript(const std::string& text, const std::string& file);
// Splits one line into words and texts; an error message when malformed.
std::variant<ScriptLine, std::string> parseScriptLine(const std::string& text, int lineNumber);

// Runs every line; answers the first failure as "FILE:LINE: message".
std::optional<std::string> runScript(const Script& script, ScriptHost& host);
StepResult runScriptLine(const ScriptLine& line, ScriptHost& host);

}  // namespace horror
