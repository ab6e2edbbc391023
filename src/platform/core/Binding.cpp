/*
 * Reads bindings from scene JSON, writes them back and runs them. Reading checks the component
 * type, the operation and a fixed argument at once, and defers the search for the target object.
 * Running looks the component up again, and a failure is logged rather than thrown, so the next
 * bindings in the list still run.
 */
#include "platform/core/Binding.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

namespace horror {

void Binding::invoke(Engine& engine, const Arg& value) const {
  GameObject* o = target.get();
  if (!o) {
    engine.log().write("binding target gone: " + targetPath);
    return;
  }
  Component* c = o->getComponent(component);
  if (!c) {
    engine.log().write("binding: no " + component + " on " + targetPath);
    return;
  }
  if (auto e = Registry::invoke(*c, operation, dynamicArg ? value : arg)) engine.log().write("binding: " + *e);
}

void invokeAll(const Bindings& bindings, Engine& engine, const Arg& value) {
  // Copy: a call may load a scene or change the control that holds the list.
  Bindings copy = bindings;
  for (auto& b : copy) b.invoke(engine, value);
}

ReadResult FieldCodec<Binding>::read(const json& j, Binding& b, LoadContext& c) {
  if (!j.is_object()) return "a binding must be {\"target\", \"component\", \"op\", \"arg\"}";
  for (auto& [k, v] : j.items())
    if (k != "target" && k != "component" && k != "op" && k != "arg") return "unknown binding key \"" + k + "\"";
  auto t = j.find("target");
  auto comp = j.find("component");
  auto op = j.find("op");
  if (t == j.end() || !t->is_string()) return "a binding needs a \"target\" path";
  if (comp == j.end() || !comp->is_string()) return "a binding needs a \"component\" type";
  if (op == j.end() || !op->is_string()) return "a binding needs an \"op\"";
  b.targetPath = t->get<std::string>();
  b.component = comp->get<std::string>();
  b.operation = op->get<std::string>();
  json arg = j.contains("arg") ? j.at("arg") : json();
  // The string "$value" is reserved: it makes the caller's value the argument, so it cannot be
  // passed as literal text.
  b.dynamicArg = arg.is_string() && arg.get<std::string>() == "$value";

  const TypeInfo* info = Registry::global().find(b.component);
  if (!info) return "unknown component type \"" + b.component + "\"";
  const OperationInfo* o = info->operation(b.operation);
  if (!o) return b.component + " has no operation \"" + b.operation + "\"";
  if (!b.dynamicArg) {
    // The operation's declared kind decides how the JSON is converted; a missing "arg" arrives
    // here as null.
    auto a = argFromJson(o->arg, arg);
    if (!a) return b.component + "." + b.operation + " takes " + argKindName(o->arg);
    b.arg = *a;
  }
  // Taken now, so that a message from the deferred check names the place where this binding was
  // read.
  std::string where = c.where();
  LoadContext* ctx = &c;
  // The lambda keeps references to the binding and the context: both must stay at their addresses
  // until the deferred checks have run.
  c.defer([&b, where, ctx]() -> ReadResult {
    GameObject* target = ctx->findObject(b.targetPath);
    if (!target) return where + ": no object \"" + b.targetPath + "\"";
    if (!target->getComponent(b.component)) return where + ": no " + b.component + " on \"" + b.targetPath + "\"";
    b.target = target->ref();
    return {};
  });
  return {};
}

json FieldCodec<Binding>::write(const Binding& b) {
  json j{{"target", b.targetPath}, {"component", b.component}, {"op", b.operation}};
  std::visit(
      [&](auto&& v) {
        using V = std::decay_t<decltype(v)>;
        // A monostate argument means none, so no "arg" key is written.
        if constexpr (!std::is_same_v<V, std::monostate>) j["arg"] = v;
      },
      b.arg);
  if (b.dynamicArg) j["arg"] = "$value";
  return j;
}

}  // namespace horror
