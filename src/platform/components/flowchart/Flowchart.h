// A story flowchart: named blocks of commands and typed variables, declared in the
// scene (see FlowData.h for the commands). A block runs as a routine of the
// flowchart's object. Executing a block that is already running is ignored;
// stopping a block ends it at once (a block that stops itself ends after the
// current command). Blocks marked runOnStart begin when the flowchart starts.
#pragma once

#include <map>
#include <string>

#include "platform/core/Component.h"
#include "platform/components/flowchart/FlowData.h"

namespace horror {

class Flowchart : public Component {
 public:
  Flowchart() { blocks.variables = &variables; }

  FlowVariables variables;
  FlowBlocks blocks;

  // Answers false when the block does not exist or is already running.
  bool executeBlock(const std::string& name);
  void stopBlock(const std::string& name);
  void stopAllBlocks();
  bool isBlockRunning(const std::string& name) const;
  bool hasExecutingBlocks() const;
  bool hasBlock(const std::string& name) const;

  // Variables. Getting a missing variable (or one of another type) answers the
  // type's zero value; setting one writes a log line and changes nothing.
  bool getBooleanVariable(const std::string& name) const;
  int getIntegerVariable(const std::string& name) const;
  float getFloatVariable(const std::string& name) const;
  std::string getStringVariable(const std::string& name) const;
  void setBooleanVariable(const std::string& name, bool v);
  void setIntegerVariable(const std::string& name, int v);
  void setFloatVariable(const std::string& name, float v);
  void setStringVariable(const std::string& name, const std::string& v);
  const FlowValue* variable(const std::string& name) const;

  // Registry entry points.
  void ExecuteBlock(std::string name) { executeBlock(name); }
  void StopBlock(std::string name) { stopBlock(name); }
  void StopAllBlocks() { stopAllBlocks(); }

  void onStart() override;
  void onDisable() override;

 private:
  struct Running {
    RoutineId routine = 0;
    std::uint64_t generation = 0;
  };
  Routine run(std::size_t blockIndex, std::uint64_t generation);
  bool still(const std::string& name, std::uint64_t generation) const;
  bool compare(const FlowCommand& c) const;
  void set(const std::string& name, FlowValue v);
  FlowValue* find(const std::string& name);
  void call(const FlowCommand& c);

  std::map<std::string, Running> running_;
  std::uint64_t generation_ = 0;
};

}  // namespace horror
