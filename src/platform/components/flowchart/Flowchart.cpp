/*
 * Runs the named blocks of a story flowchart as coroutines and keeps its typed variables.
 * executeBlock() records a run in running_ under the block's name with a fresh generation number,
 * then starts run(), which steps through the commands by index. Say, menu and wait commands
 * suspend that routine, and other code may stop or restart the block meanwhile, so run() asks
 * still() before each command whether its entry is current. Removing the entry from running_ is
 * therefore what ends a run.
 */
#include "platform/components/flowchart/Flowchart.h"

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/components/flowchart/MenuDialog.h"
#include "platform/components/flowchart/SayDialog.h"

namespace horror {

bool Flowchart::hasBlock(const std::string& name) const {
  for (auto& b : blocks.list)
    if (b.name == name) return true;
  return false;
}

bool Flowchart::executeBlock(const std::string& name) {
  if (isBlockRunning(name)) return false;
  for (std::size_t i = 0; i < blocks.list.size(); ++i) {
    if (blocks.list[i].name != name) continue;
    if (!gameObject().activeInHierarchy()) {
      engine().log().write("flowchart " + gameObject().name + " is inactive; block not run: " + name);
      return false;
    }
    std::uint64_t gen = ++generation_;
    // The entry must exist before startRoutine(), because run() checks still() before its first
    // command and would end at once without it.
    running_[name] = Running{0, gen};
    RoutineId id = startRoutine(run(i, gen));
    // The block may already have ended inside its first step.
    auto it = running_.find(name);
    // That first step may also have ended this run and started the block again. The entry then has
    // a newer generation and its own routine id, which must not be overwritten with this one.
    if (it != running_.end() && it->second.generation == gen) it->second.routine = id;
    return true;
  }
  engine().log().write("flowchart " + gameObject().name + " has no block " + name);
  return false;
}

void Flowchart::stopBlock(const std::string& name) {
  auto it = running_.find(name);
  if (it == running_.end()) return;
  RoutineId id = it->second.routine;
  // The id is 0 while the block is still inside its first step. Erasing the entry is then the only
  // thing that ends it, at the next still() check in run().
  running_.erase(it);
  if (id) stopRoutine(id);
}

void Flowchart::stopAllBlocks() {
  auto copy = running_;
  running_.clear();
  for (auto& [name, r] : copy)
    if (r.routine) stopRoutine(r.routine);
}

bool Flowchart::isBlockRunning(const std::string& name) const { return running_.count(name) != 0; }

bool Flowchart::hasExecutingBlocks() const { return !running_.empty(); }

// The name alone is not enough: if a block is stopped at generation 4 and started again as 5, the
// entry exists, but still(name, 4) is false and the old run cannot go on beside the new one.
bool Flowchart::still(const std::string& name, std::uint64_t generation) const {
  auto it = running_.find(name);
  return it != running_.end() && it->second.generation == generation;
}

void Flowchart::onStart() {
  for (auto& b : blocks.list)
    if (b.runOnStart) executeBlock(b.name);
}

void Flowchart::onDisable() {
  // Deactivation ends the routines; forget them so the blocks can run again later.
  running_.clear();
}

// The pointer leads into the variables list itself, so it holds only as long as that list is not
// resized.
const FlowValue* Flowchart::variable(const std::string& name) const {
  for (auto& v : variables.list)
    if (v.name == name) return &v.value;
  return nullptr;
}

FlowValue* Flowchart::find(const std::string& name) {
  for (auto& v : variables.list)
    if (v.name == name) return &v.value;
  return nullptr;
}

template <class T>
static T getAs(const FlowValue* v) {
  // get_if answers null when another type is held, so nothing is converted: an int variable of 3
  // read as a float gives 0.
  if (v)
    if (auto* x = std::get_if<T>(v)) return *x;
  return T{};
}

bool Flowchart::getBooleanVariable(const std::string& name) const { return getAs<bool>(variable(name)); }
int Flowchart::getIntegerVariable(const std::string& name) const { return getAs<int>(variable(name)); }
float Flowchart::getFloatVariable(const std::string& name) const { return getAs<float>(variable(name)); }
std::string Flowchart::getStringVariable(const std::string& name) const { return getAs<std::string>(variable(name)); }

void Flowchart::set(const std::string& name, FlowValue v) {
  FlowValue* cur = find(name);
  if (!cur) {
    engine().log().write("flowchart " + gameObject().name + " has no variable " + name);
    return;
  }
  // The variant's index tells which type it holds. Refusing a different one keeps each variable at
  // its declared type, which the std::get calls in compare() and the add command rely on.
  if (cur->index() != v.index()) {
    engine().log().write("flowchart variable " + name + " is a " + flowTypeName(flowTypeOf(*cur)) + ", not a " +
                         flowTypeName(flowTypeOf(v)));
    return;
  }
  *cur = std::move(v);
}

void Flowchart::setBooleanVariable(const std::string& name, bool v) { set(name, v); }
void Flowchart::setIntegerVariable(const std::string& name, int v) { set(name, v); }
void Flowchart::setFloatVariable(const std::string& name, float v) { set(name, v); }
void Flowchart::setStringVariable(const std::string& name, const std::string& v) { set(name, v); }

bool Flowchart::compare(const FlowCommand& c) const {
  const FlowValue* v = variable(c.text);
  if (!v) return false;
  // One generic lambda serves all four types; an op that matches none of the tests is taken as >=.
  // With a variable of 3, op "<" and value 5, it answers true. The operand must hold the
  // variable's type, or std::get throws.
  auto cmp = [&](auto a, auto b) {
    if (c.op == "==") return a == b;
    if (c.op == "!=") return a != b;
    if (c.op == "<") return a < b;
    if (c.op == "<=") return a <= b;
    if (c.op == ">") return a > b;
    return a >= b;
  };
  switch (flowTypeOf(*v)) {
    case FlowType::Bool: return cmp(std::get<bool>(*v), std::get<bool>(c.value));
    case FlowType::Int: return cmp(std::get<int>(*v), std::get<int>(c.value));
    case FlowType::Float: return cmp(std::get<float>(*v), std::get<float>(c.value));
    case FlowType::String: return cmp(std::get<std::string>(*v), std::get<std::string>(c.value));
  }
  return false;
}

void Flowchart::call(const FlowCommand& c) {
  GameObject* target = engine().find(c.text);
  if (!target) target = engine().findAny(c.text);
  if (!target) {
    engine().log().write("flowchart call: no object " + c.text);
    return;
  }
  Component* comp = target->getComponent(c.component);
  if (!comp) {
    engine().log().write("flowchart call: no " + c.component + " on " + c.text);
    return;
  }
  // A value answered by invoke is an error text; it is logged and the block carries on with its
  // next command.
  if (auto e = Registry::invoke(*comp, c.op, c.arg)) engine().log().write("flowchart call: " + *e);
}

Routine Flowchart::run(std::size_t blockIndex, std::uint64_t generation) {
  using K = FlowCommand::Kind;
  const std::string name = blocks.list[blockIndex].name;
  // cmds, and c below, refer into blocks.list across suspensions, so the list must not change
  // while a block runs.
  const auto& cmds = blocks.list[blockIndex].commands;
  std::size_t pc = 0;
  while (pc < cmds.size() && still(name, generation)) {
    const FlowCommand& c = cmds[pc];
    std::size_t next = pc + 1;
    bool jumped = false;  // to the next branch of an if whose condition failed
    switch (c.kind) {
      case K::Say: {
        SayDialog& d = SayDialog::find(engine());
        auto ticket = d.show(c.character, c.text);
        // The dialog may be destroyed during the wait, so the condition holds a checked reference;
        // a dialog that is gone ends the wait instead of being read.
        ComponentRef<SayDialog> ref(d.gameObject().ref(), &d);
        auto advanced = Wait::until([ref, ticket] { return !ref.valid() || ref->advancedPast(ticket); });
        co_await advanced;  // a named awaiter: see the note on captures in Routine.h
        break;
      }
      case K::Menu: {
        MenuDialog& m = MenuDialog::find(engine());
        std::vector<std::string> texts;
        // The texts keep the order of c.choices, so the answered index fits both: answer 1 runs
        // the block named in the second pair.
        for (auto& ch : c.choices) texts.push_back(ch.first);
        auto ticket = m.show(texts);
        ComponentRef<MenuDialog> ref(m.gameObject().ref(), &m);
        auto answered = Wait::until([ref, ticket] { return !ref.valid() || ref->chosen(ticket) >= 0; });
        co_await answered;
        int choice = ref.valid() ? ref->chosen(ticket) : -1;
        if (choice >= 0 && still(name, generation)) {
          // The chosen block takes over: this block ends first, so choosing may run it again.
          running_.erase(name);
          executeBlock(c.choices[static_cast<std::size_t>(choice)].second);
        }
        // A menu always ends its block, so commands placed after it are not reached.
        co_return;
      }
      case K::Wait:
        co_await Wait::seconds(c.seconds);
        break;
      case K::Set:
        set(c.text, c.value);
        break;
      case K::Add: {
        FlowValue* v = find(c.text);
        // Only an operand of the same type can be added; a missing variable, a bool or a string is
        // left as it is, without a log line.
        if (v && std::holds_alternative<int>(*v)) *v = std::get<int>(*v) + std::get<int>(c.value);
        else if (v && std::holds_alternative<float>(*v)) *v = std::get<float>(*v) + std::get<float>(c.value);
        break;
      }
      case K::If:
      case K::ElseIf:
        // Take if 0, log 1, elseif 2, log 3, end 4. When the if fails, next becomes 2 and jumped
        // keeps the check after the switch from skipping that elseif. When it holds, command 1
        // runs, next is 2 without a jump, and control goes to 4.
        if (!compare(c)) {
          next = static_cast<std::size_t>(c.jump);
          jumped = true;
        }
        break;
      case K::Else:  // reached only by a jump: no earlier branch ran
        break;
      case K::End:
        break;
      case K::Call:
        call(c);
        break;
      case K::Activate: {
        GameObject* o = engine().findAny(c.text);
        if (o)
          o->setActive(c.active);
        else
          engine().log().write("flowchart: no object " + c.text);
        break;
      }
      case K::Execute:
        // This does not wait for the started block to finish; both go on side by side.
        executeBlock(c.text);
        break;
      case K::Stop:
        stopBlock(c.text);
        break;
      case K::StopAll:
        stopAllBlocks();
        break;
      case K::Log:
        engine().log().write(c.text);
        break;
    }
    // A branch that runs on into the next elseif / else has finished the whole if.
    if (!jumped && next < cmds.size() && (cmds[next].kind == K::ElseIf || cmds[next].kind == K::Else))
      next = static_cast<std::size_t>(cmds[next].end);
    pc = next;
  }
  // After a restart the entry belongs to the newer run, so only a run that is still current may
  // erase it.
  if (still(name, generation)) running_.erase(name);
}

HORROR_COMPONENT(Flowchart) {
  t.field("variables", &Flowchart::variables)
      .field("blocks", &Flowchart::blocks)
      .op("ExecuteBlock", &Flowchart::ExecuteBlock)
      .op("StopBlock", &Flowchart::StopBlock)
      .op("StopAllBlocks", &Flowchart::StopAllBlocks);
}

}  // namespace horror
