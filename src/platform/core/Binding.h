// A call of a registered operation bound in a scene: a button's on-click, an input
// field's on-change, a flowchart's call command. In a scene file:
//   {"target": "Canvas/Panel", "component": "SceneChanger", "op": "SceneChange", "arg": "00.GPS"}
// The target, the component type, the operation and the argument's type are all
// checked when the scene loads; a broken binding stops the load.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Registry.h"

namespace horror {

class Engine;

struct Binding {
  ObjectRef target;
  std::string targetPath;
  std::string component;
  std::string operation;
  Arg arg;
  // Pass the caller's value (the new text of an input field, a toggle's state)
  // instead of the fixed `arg` ("arg": "$value" in the scene).
  bool dynamicArg = false;

  // Calls the operation if the target still exists and carries the component.
  void invoke(Engine& engine, const Arg& value = {}) const;
};

using Bindings = std::vector<Binding>;
void invokeAll(const Bindings& bindings, Engine& engine, const Arg& value = {});

template <>
struct FieldCodec<Binding> {
  static ReadResult read(const json& j, Binding& b, LoadContext& c);
  static json write(const Binding& b);
  static std::string name() { return "binding"; }
};

}  // namespace horror
