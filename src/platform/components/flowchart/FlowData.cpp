/*
 * Turns the JSON of a flowchart into typed variables and linked command lists, checking it all at
 * load time. Variables are read at once, while blocks are deferred and then parsed by BlockParser
 * against those variables' types. Each block's commands are parsed first and its branches linked
 * afterwards, and names of other blocks are checked last, when all are known. Errors inside the
 * parser travel as a Fail exception, which parseFlowBlocks turns into an ordinary ReadResult.
 */
#include "platform/components/flowchart/FlowData.h"

#include <map>
#include <set>

namespace horror {

const char* flowTypeName(FlowType t) {
  switch (t) {
    case FlowType::Bool: return "bool";
    case FlowType::Int: return "int";
    case FlowType::Float: return "float";
    case FlowType::String: return "string";
  }
  return "?";
}

// Relies on the FlowType enumerators standing in the same order as the alternatives of FlowValue;
// reorder one and the other must follow.
FlowType flowTypeOf(const FlowValue& v) { return static_cast<FlowType>(v.index()); }

std::string flowValueText(const FlowValue& v) {
  switch (flowTypeOf(v)) {
    case FlowType::Bool: return std::get<bool>(v) ? "true" : "false";
    case FlowType::Int: return std::to_string(std::get<int>(v));
    case FlowType::Float: {
      char buf[32];
      // %g keeps six significant digits and drops trailing zeros, so 2.0 reads "2" and 0.5 reads
      // "0.5".
      std::snprintf(buf, sizeof buf, "%g", std::get<float>(v));
      return buf;
    }
    case FlowType::String: return std::get<std::string>(v);
  }
  return {};
}

namespace {

std::optional<FlowType> parseType(const std::string& s) {
  if (s == "bool") return FlowType::Bool;
  if (s == "int") return FlowType::Int;
  if (s == "float") return FlowType::Float;
  if (s == "string") return FlowType::String;
  return std::nullopt;
}

// The JSON type must fit the declared one. A float variable takes 3 as well as 3.5, but an int
// variable refuses 3.0, because JSON keeps it as a floating-point number.
std::optional<FlowValue> valueOfType(FlowType t, const json& j) {
  switch (t) {
    case FlowType::Bool:
      if (j.is_boolean()) return FlowValue{j.get<bool>()};
      break;
    case FlowType::Int:
      if (j.is_number_integer()) return FlowValue{j.get<int>()};
      break;
    case FlowType::Float:
      if (j.is_number()) return FlowValue{j.get<float>()};
      break;
    case FlowType::String:
      if (j.is_string()) return FlowValue{j.get<std::string>()};
      break;
  }
  return std::nullopt;
}

FlowValue defaultOf(FlowType t) {
  switch (t) {
    case FlowType::Bool: return false;
    case FlowType::Int: return 0;
    case FlowType::Float: return 0.0f;
    case FlowType::String: return std::string();
  }
  return false;
}

// Leaves the nested parsing calls in one step; it must not get past parseFlowBlocks, the only
// place here that catches it.
struct Fail {
  std::string message;
};

// Holds the state of a single parse: the variable types are fixed at construction, and block
// references pile up until the end of parse.
class BlockParser {
 public:
  BlockParser(const FlowVariables& vars, std::string where) : where_(std::move(where)) {
    for (auto& v : vars.list) types_[v.name] = flowTypeOf(v.value);
  }

  void parse(const json& j, FlowBlocks& out) {
    if (!j.is_array()) fail("", "blocks must be a list");
    std::set<std::string> names;
    for (std::size_t i = 0; i < j.size(); ++i) {
      std::string at = "[" + std::to_string(i) + "]";
      const json& b = j[i];
      if (!b.is_object()) fail(at, "a block must be an object");
      FlowBlock block;
      for (auto& [k, v] : b.items()) {
        // A known key with a value of the wrong type falls through to the last branch and is
        // reported like an unknown one.
        if (k == "name" && v.is_string()) block.name = v.get<std::string>();
        else if (k == "runOnStart" && v.is_boolean()) block.runOnStart = v.get<bool>();
        else if (k != "commands") fail(at + "." + k, "unknown or mistyped block key");
      }
      if (block.name.empty()) fail(at, "a block needs a name");
      // Names must be unique, since execute, stop and menu refer to blocks by name alone.
      if (!names.insert(block.name).second) fail(at, "a second block named \"" + block.name + "\"");
      auto cmds = b.find("commands");
      if (cmds != b.end()) {
        if (!cmds->is_array()) fail(at + ".commands", "commands must be a list");
        for (std::size_t k = 0; k < cmds->size(); ++k)
          block.commands.push_back(command((*cmds)[k], at + ".commands[" + std::to_string(k) + "]"));
      }
      link(block, at);
      out.list.push_back(std::move(block));
    }
    // Blocks named by execute, stop and menu must exist.
    for (auto& [name, at] : namedBlocks_)
      if (!names.count(name)) fail(at, "no block \"" + name + "\"");
  }

 private:
  // Puts the place before the message, as in WHERE[0].commands[2].op: unknown comparison. The
  // callers extend `at` as they go deeper.
  [[noreturn]] void fail(const std::string& at, const std::string& msg) { throw Fail{where_ + at + ": " + msg}; }

  // An optional key that is absent gives an empty text, but one that is present must still be a
  // text.
  std::string str(const json& c, const char* key, const std::string& at, bool required = true) {
    auto it = c.find(key);
    if (it == c.end()) {
      if (required) fail(at, std::string("needs \"") + key + "\"");
      return {};
    }
    if (!it->is_string()) fail(at + "." + key, "must be a text");
    return it->get<std::string>();
  }

  FlowType varType(const std::string& name, const std::string& at) {
    auto it = types_.find(name);
    if (it == types_.end()) fail(at, "no variable \"" + name + "\"");
    return it->second;
  }

  void allowOnly(const json& c, std::initializer_list<const char*> keys, const std::string& at) {
    for (auto& [k, v] : c.items()) {
      bool ok = false;
      for (auto* key : keys) ok |= k == key;
      if (!ok) fail(at + "." + k, "unknown key");
    }
  }

  // The kind is chosen by the first key found in the order of these tests, and allowOnly then
  // rejects leftovers. So a command with both "say" and "wait" is taken as a say and fails on
  // "wait". A new kind needs its own test here and its own list of keys.
  FlowCommand command(const json& c, const std::string& at) {
    if (!c.is_object() || c.empty()) fail(at, "a command must be a non-empty object");
    FlowCommand cmd;
    using K = FlowCommand::Kind;
    if (c.contains("say")) {
      allowOnly(c, {"say", "character"}, at);
      cmd.kind = K::Say;
      cmd.text = str(c, "say", at);
      cmd.character = str(c, "character", at, false);
    } else if (c.contains("menu")) {
      allowOnly(c, {"menu"}, at);
      cmd.kind = K::Menu;
      const json& m = c["menu"];
      if (!m.is_array() || m.empty()) fail(at + ".menu", "a menu needs a list of choices");
      for (std::size_t i = 0; i < m.size(); ++i) {
        std::string cat = at + ".menu[" + std::to_string(i) + "]";
        if (!m[i].is_object()) fail(cat, "a choice is {\"text\", \"block\"}");
        allowOnly(m[i], {"text", "block"}, cat);
        std::string block = str(m[i], "block", cat);
        // Only noted here, because the choice may name a block that comes later in the list.
        namedBlocks_.emplace_back(block, cat);
        cmd.choices.emplace_back(str(m[i], "text", cat), block);
      }
    } else if (c.contains("wait")) {
      allowOnly(c, {"wait"}, at);
      cmd.kind = K::Wait;
      if (!c["wait"].is_number() || c["wait"].get<double>() < 0) fail(at + ".wait", "seconds must be a number >= 0");
      cmd.seconds = c["wait"].get<double>();
    } else if (c.contains("set") || c.contains("add")) {
      bool add = c.contains("add");
      allowOnly(c, {add ? "add" : "set", "value"}, at);
      cmd.kind = add ? K::Add : K::Set;
      cmd.text = str(c, add ? "add" : "set", at);
      // The variable's declared type decides which JSON value is accepted, so a wrong value is
      // found at load and not when the command runs.
      FlowType t = varType(cmd.text, at);
      if (add && t != FlowType::Int && t != FlowType::Float) fail(at, "add needs an int or float variable");
      if (!c.contains("value")) fail(at, "needs \"value\"");
      auto v = valueOfType(t, c["value"]);
      if (!v) fail(at + ".value", std::string("must be a ") + flowTypeName(t));
      cmd.value = *v;
    } else if (c.contains("if") || c.contains("elseif")) {
      bool elif = c.contains("elseif");
      allowOnly(c, {elif ? "elseif" : "if", "op", "value"}, at);
      cmd.kind = elif ? K::ElseIf : K::If;
      cmd.text = str(c, elif ? "elseif" : "if", at);
      FlowType t = varType(cmd.text, at);
      cmd.op = str(c, "op", at, false);
      // A condition without "op" tests for equality.
      if (cmd.op.empty()) cmd.op = "==";
      static const std::set<std::string> ops{"==", "!=", "<", "<=", ">", ">="};
      if (!ops.count(cmd.op)) fail(at + ".op", "unknown comparison \"" + cmd.op + "\"");
      if ((t == FlowType::Bool || t == FlowType::String) && cmd.op != "==" && cmd.op != "!=")
        fail(at + ".op", "only == and != compare bool and string variables");
      if (!c.contains("value")) fail(at, "needs \"value\"");
      auto v = valueOfType(t, c["value"]);
      if (!v) fail(at + ".value", std::string("must be a ") + flowTypeName(t));
      cmd.value = *v;
    } else if (c.contains("else")) {
      allowOnly(c, {"else"}, at);
      cmd.kind = K::Else;
    } else if (c.contains("end")) {
      allowOnly(c, {"end"}, at);
      cmd.kind = K::End;
    } else if (c.contains("call")) {
      allowOnly(c, {"call", "component", "op", "arg"}, at);
      cmd.kind = K::Call;
      cmd.text = str(c, "call", at);
      cmd.component = str(c, "component", at);
      cmd.op = str(c, "op", at);
      // The component type and its operation are looked up now, so they must be registered before
      // the blocks are parsed.
      const TypeInfo* info = Registry::global().find(cmd.component);
      if (!info) fail(at + ".component", "unknown component type \"" + cmd.component + "\"");
      const OperationInfo* op = info->operation(cmd.op);
      if (!op) fail(at + ".op", cmd.component + " has no operation \"" + cmd.op + "\"");
      // A missing "arg" is passed on as a JSON null, leaving argFromJson to decide whether this
      // kind of argument may be absent.
      auto a = argFromJson(op->arg, c.contains("arg") ? c["arg"] : json());
      if (!a) fail(at + ".arg", cmd.component + "." + cmd.op + " takes " + argKindName(op->arg));
      cmd.arg = *a;
    } else if (c.contains("activate")) {
      allowOnly(c, {"activate", "active"}, at);
      cmd.kind = K::Activate;
      cmd.text = str(c, "activate", at);
      if (c.contains("active")) {
        if (!c["active"].is_boolean()) fail(at + ".active", "must be true or false");
        cmd.active = c["active"].get<bool>();
      }
    } else if (c.contains("execute") || c.contains("stop")) {
      bool exec = c.contains("execute");
      allowOnly(c, {exec ? "execute" : "stop"}, at);
      cmd.kind = exec ? K::Execute : K::Stop;
      cmd.text = str(c, exec ? "execute" : "stop", at);
      namedBlocks_.emplace_back(cmd.text, at);
    } else if (c.contains("stopAll")) {
      allowOnly(c, {"stopAll"}, at);
      cmd.kind = K::StopAll;
    } else if (c.contains("log")) {
      allowOnly(c, {"log"}, at);
      cmd.kind = K::Log;
      cmd.text = str(c, "log", at);
    } else {
      // Reading the first key is valid because empty objects were refused on entry.
      fail(at, "unknown command \"" + c.begin().key() + "\"");
    }
    return cmd;
  }

  // Links if / elseif / else / end: each branch head jumps to the next branch when
  // its condition fails, and every branch ends at the matching end.
  void link(FlowBlock& b, const std::string& at) {
    using K = FlowCommand::Kind;
    // One if that has not met its end yet. The heads are the indices of its if, elseif and else
    // commands in order; the innermost if is on top of the stack.
    struct Open {
      std::vector<int> heads;
      bool sawElse = false;
    };
    std::vector<Open> stack;
    for (int i = 0; i < static_cast<int>(b.commands.size()); ++i) {
      auto& c = b.commands[i];
      std::string cat = at + ".commands[" + std::to_string(i) + "]";
      if (c.kind == K::If) {
        stack.push_back(Open{{i}, false});
      } else if (c.kind == K::ElseIf || c.kind == K::Else) {
        if (stack.empty()) fail(cat, "else without if");
        if (stack.back().sawElse) fail(cat, "nothing may follow else before end");
        // The previous head now knows where to go when its condition fails. For if 0, say 1,
        // elseif 2, say 3, else 4, say 5, end 6, the jumps become 0 to 2, 2 to 4 and 4 to 6, and
        // heads 0, 2 and 4 all get 6 as their end.
        b.commands[stack.back().heads.back()].jump = i;
        stack.back().heads.push_back(i);
        stack.back().sawElse = c.kind == K::Else;
      } else if (c.kind == K::End) {
        if (stack.empty()) fail(cat, "end without if");
        auto& open = stack.back();
        // The last head has no later branch to jump to, so it goes to the end itself; for an if
        // without else that skips the whole body.
        if (b.commands[open.heads.back()].jump < 0) b.commands[open.heads.back()].jump = i;
        for (int h : open.heads) b.commands[h].end = i;
        stack.pop_back();
      }
    }
    // Checked for each block separately, so an if cannot be closed in another block.
    if (!stack.empty()) fail(at, "if without end");
  }

  std::string where_;
  std::map<std::string, FlowType> types_;
  // Block name and the place that mentions it, for the check after all blocks are read.
  std::vector<std::pair<std::string, std::string>> namedBlocks_;
};

}  // namespace

ReadResult parseFlowBlocks(const json& j, const FlowVariables& vars, FlowBlocks& out, const std::string& where) {
  try {
    // Parsed into a fresh object, so a failure leaves `out` as it was.
    FlowBlocks parsed;
    // Carried over because the move below replaces the whole of `out`, its link to the variables
    // included.
    parsed.variables = out.variables;
    BlockParser(vars, where).parse(j, parsed);
    out = std::move(parsed);
  } catch (const Fail& f) {
    return f.message;
  } catch (const json::exception& e) {
    // Catches errors the JSON library raises itself, which know nothing of the place in the scene.
    return where + ": " + e.what();
  }
  return {};
}

ReadResult FieldCodec<FlowVariables>::read(const json& j, FlowVariables& out, LoadContext&) {
  if (!j.is_object()) return "variables must be {\"name\": {\"type\": ..., \"value\": ...}}";
  // Emptied first, so a second read replaces the variables and does not add to them.
  out.list.clear();
  for (auto& [name, decl] : j.items()) {
    if (!decl.is_object() || !decl.contains("type") || !decl["type"].is_string())
      return "variable \"" + name + "\" needs a \"type\"";
    for (auto& [k, v] : decl.items())
      if (k != "type" && k != "value") return "variable \"" + name + "\": unknown key \"" + k + "\"";
    auto t = parseType(decl["type"].get<std::string>());
    if (!t) return "variable \"" + name + "\": unknown type \"" + decl["type"].get<std::string>() + "\"";
    // A variable declared without "value" starts as false, 0 or an empty text, by its type.
    FlowValue value = defaultOf(*t);
    if (decl.contains("value")) {
      auto v = valueOfType(*t, decl["value"]);
      if (!v) return "variable \"" + name + "\": value must be a " + flowTypeName(*t);
      value = *v;
    }
    out.list.push_back(FlowVariable{name, value});
  }
  return {};
}

json FieldCodec<FlowVariables>::write(const FlowVariables& v) {
  json j = json::object();
  for (auto& var : v.list) {
    json value;
    std::visit([&](auto&& x) { value = x; }, var.value);
    j[var.name] = {{"type", flowTypeName(flowTypeOf(var.value))}, {"value", value}};
  }
  return j;
}

ReadResult FieldCodec<FlowBlocks>::read(const json& j, FlowBlocks& b, LoadContext& c) {
  // Taken now, because the context's path will have moved on by the time the deferred step runs.
  std::string where = c.where();
  json copy = j;
  // Waits so that the variables can be in place before commands are checked against them. The
  // callback keeps a reference to b, which must stay alive and at the same address until then; the
  // JSON is copied instead. Mistakes in the blocks are therefore reported by the deferred step,
  // while this call itself succeeds.
  c.defer([&b, copy, where]() -> ReadResult {
    // Stands in when no variables are linked; any command that names a variable then fails.
    static const FlowVariables none;
    return parseFlowBlocks(copy, b.variables ? *b.variables : none, b, where);
  });
  return {};
}

json FieldCodec<FlowBlocks>::write(const FlowBlocks& b) {
  json j = json::array();
  // A summary with the number of commands in place of the commands, so read would not accept it
  // back.
  for (auto& block : b.list) j.push_back({{"name", block.name}, {"runOnStart", block.runOnStart}, {"commands", block.commands.size()}});
  return j;
}

}  // namespace horror
