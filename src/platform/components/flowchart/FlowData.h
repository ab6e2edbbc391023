// The data of a story flowchart as written in a scene: typed variables and named
// blocks of commands. Commands (one JSON object each, its first key names it):
//   {"say": "text", "character": "name"}   a dialogue line; waits until advanced
//   {"menu": [{"text": "..", "block": ".."}]}  choices; waits, then runs the chosen block
//   {"wait": 1.5}                           seconds
//   {"set": "var", "value": V}              V must fit the variable's type
//   {"add": "var", "value": N}              int or float variables
//   {"if": "var", "op": "==", "value": V}   also "elseif" (same keys), {"else": true}, {"end": true}
//                                           ops: == != < <= > >=
//   {"call": "path", "component": "Type", "op": "Name", "arg": V}   a registered operation
//   {"activate": "path", "active": true}
//   {"execute": "Block"}                    starts another block (ignored while it runs)
//   {"stop": "Block"}   {"stopAll": true}
//   {"log": "text"}
// Everything is checked when the scene loads: the command names and keys, the
// variables named, value types, the if/else nesting, the blocks named, and the
// component types and operations of calls.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/Registry.h"

namespace horror {

using FlowValue = std::variant<bool, int, float, std::string>;

enum class FlowType { Bool, Int, Float, String };
const char* flowTypeName(FlowType t);
FlowType flowTypeOf(const FlowValue& v);
std::string flowValueText(const FlowValue& v);

struct FlowVariable {
  std::string name;
  FlowValue value;
};

struct FlowCommand {
  enum class Kind { Say, Menu, Wait, Set, Add, If, ElseIf, Else, End, Call, Activate, Execute, Stop, StopAll, Log };
  Kind kind = Kind::Log;
  std::string text;       // say text, log text, variable name, block name, path
  std::string character;  // say
  std::string op;         // comparison of if/elseif; operation of call
  std::string component;  // call
  FlowValue value;        // set/add/if operand
  Arg arg;                // call argument
  bool active = true;     // activate
  double seconds = 0;     // wait
  std::vector<std::pair<std::string, std::string>> choices;  // menu: text, block
  int jump = -1;          // if/elseif/else: index of the next branch or the end
  int end = -1;           // if/elseif/else: index of the matching end
};

struct FlowBlock {
  std::string name;
  bool runOnStart = false;
  std::vector<FlowCommand> commands;
};

// The two field types of the Flowchart component.
struct FlowVariables {
  std::vector<FlowVariable> list;
};
struct FlowBlocks {
  std::vector<FlowBlock> list;
  // The flowchart's variables, against which the blocks are checked once the whole
  // component has been read (JSON keys come in any order).
  const FlowVariables* variables = nullptr;
};

template <>
struct FieldCodec<FlowVariables> {
  // {"name": {"type": "bool|int|float|string", "value": V}, ...}
  static ReadResult read(const json& j, FlowVariables& v, LoadContext& c);
  static json write(const FlowVariables& v);
  static std::string name() { return "variables"; }
};

template <>
struct FieldCodec<FlowBlocks> {
  // [{"name": "Title", "runOnStart": false, "commands": [...]}, ...]
  static ReadResult read(const json& j, FlowBlocks& b, LoadContext& c);
  static json write(const FlowBlocks& b);
  static std::string name() { return "blocks"; }
};

// Parses blocks against the given variables (shared by the codec and by tests).
ReadResult parseFlowBlocks(const json& j, const FlowVariables& vars, FlowBlocks& out, const std::string& where);

}  // namespace horror
