/*
 * Turns JSON into typed fields and operation arguments, and keeps the table of component types
 * that scene loading, copying and invoke depend on. Readers answer an error message or nothing.
 * Reference readers check only the JSON type at first and leave the lookup to a step in
 * LoadContext::deferred, which the caller must run once the objects exist. Types are found by a
 * linear search, by name or by C++ type.
 */
#include "platform/core/Registry.h"

#include <algorithm>
#include <limits>

#include "platform/core/GameObject.h"

namespace horror {

const char* argKindName(ArgKind k) {
  switch (k) {
    case ArgKind::None: return "none";
    case ArgKind::Bool: return "bool";
    case ArgKind::Int: return "int";
    case ArgKind::Float: return "float";
    case ArgKind::String: return "string";
  }
  return "?";
}

// Relies on ArgKind listing its kinds in the same order as the alternatives of Arg: Float is 3,
// and so is the index of float. Change both together.
ArgKind argKindOf(const Arg& a) { return static_cast<ArgKind>(a.index()); }

std::optional<Arg> argFromJson(ArgKind kind, const json& v) {
  switch (kind) {
    case ArgKind::None:
      if (v.is_null()) return Arg{};
      return std::nullopt;
    case ArgKind::Bool:
      if (v.is_boolean()) return Arg{v.get<bool>()};
      return std::nullopt;
    case ArgKind::Int:
      // A number written as 2.0 is a JSON float and does not fit an int. The range is checked on
      // the 64-bit value, before the cast.
      if (v.is_number_integer() && v.get<long long>() >= std::numeric_limits<int>::min() &&
          v.get<long long>() <= std::numeric_limits<int>::max())
        return Arg{static_cast<int>(v.get<long long>())};
      return std::nullopt;
    case ArgKind::Float:
      if (v.is_number()) return Arg{v.get<float>()};
      return std::nullopt;
    case ArgKind::String:
      if (v.is_string()) return Arg{v.get<std::string>()};
      return std::nullopt;
  }
  return std::nullopt;
}

ReadResult FieldCodec<int>::read(const json& j, int& out, LoadContext&) {
  if (!j.is_number_integer()) return std::string("expected int, got ") + j.type_name();
  auto v = j.get<long long>();
  // 3000000000 is reported here instead of being narrowed to another number.
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return "int out of 32-bit range";
  out = static_cast<int>(v);
  return {};
}

ReadResult FieldCodec<Color>::read(const json& j, Color& v, LoadContext&) {
  if (j.is_string()) {
    auto s = j.get<std::string>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return "expected \"#rrggbb\" or \"#rrggbbaa\"";
    float ch[4] = {1, 1, 1, 1};
    // Each step reads the two digits after position i. "#ff8000" gives 255, 128 and 0, so 1, about
    // 0.502 and 0; with no fourth pair, alpha stays 1.
    for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
      int value = 0;
      for (int k = 1; k <= 2; ++k) {
        char c = s[i + k];
        int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        if (d < 0) return "expected \"#rrggbb\" or \"#rrggbbaa\"";
        value = value * 16 + d;
      }
      ch[i / 2] = static_cast<float>(value) / 255.0f;
    }
    v = {ch[0], ch[1], ch[2], ch[3]};
    return {};
  }
  if (!j.is_array() || (j.size() != 3 && j.size() != 4)) return "expected [r, g, b] or [r, g, b, a]";
  float ch[4] = {1, 1, 1, 1};
  for (std::size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_number()) return "expected [r, g, b] or [r, g, b, a]";
    ch[i] = j[i].get<float>();
  }
  v = {ch[0], ch[1], ch[2], ch[3]};
  return {};
}

ReadResult FieldCodec<Asset>::read(const json& j, Asset& v, LoadContext& c) {
  if (j.is_null()) {
    v = {};
    return {};
  }
  if (!j.is_string()) return std::string("expected an asset path, got ") + j.type_name();
  auto p = std::filesystem::path(j.get<std::string>());
  // The path is normalised first, so "a/../b" passes as "b", while "a/../../b" becomes "../b" and
  // is refused.
  if (p.is_absolute() || p.lexically_normal().string().rfind("..", 0) == 0)
    return "an asset path must stay below the scene folder";
  // The text is kept as written: write gives it back and equality compares it.
  v.path = j.get<std::string>();
  // A file that is not there does not stop the scene: whoever shows it reports it
  // (a picture is drawn as a placeholder, a sound stays silent).
  v.resolved = c.assetRoot / p;
  return {};
}

ReadResult FieldCodec<ObjectRef>::read(const json& j, ObjectRef& v, LoadContext& c) {
  if (j.is_null()) {
    v = {};
    return {};
  }
  if (!j.is_string()) return std::string("expected an object path, got ") + j.type_name();
  std::string path = j.get<std::string>();
  // Taken now, because jsonPath will have moved on to other fields by the time the step runs.
  std::string where = c.where();
  LoadContext* ctx = &c;
  // The step holds v by reference and the context by pointer, so neither may move or die before it
  // runs. The list codec fits this by resizing its vector before it reads the elements.
  c.defer([&v, path, where, ctx]() -> ReadResult {
    GameObject* o = ctx->findObject(path);
    if (!o) return where + ": no object \"" + path + "\"";
    v = o->ref();
    return {};
  });
  return {};
}

json FieldCodec<ObjectRef>::write(const ObjectRef& v) {
  if (auto* o = v.get()) return o->path();
  return nullptr;
}

namespace detail {

// Shared part of the component reference codecs: it finds the object, and bind picks the component
// and sets the field. Null queues no step and leaves the field as it was.
ReadResult readComponentRef(const json& j, LoadContext& c, std::function<ReadResult(GameObject&)> bind) {
  if (j.is_null()) return {};
  if (!j.is_string()) return std::string("expected an object path, got ") + j.type_name();
  std::string path = j.get<std::string>();
  std::string where = c.where();
  LoadContext* ctx = &c;
  c.defer([bind = std::move(bind), path, where, ctx]() -> ReadResult {
    GameObject* o = ctx->findObject(path);
    if (!o) return where + ": no object \"" + path + "\"";
    if (auto e = bind(*o)) return where + ": \"" + path + "\": " + *e;
    return {};
  });
  return {};
}

std::string registeredName(std::type_index t) {
  if (auto* info = Registry::global().find(t)) return info->name;
  return "component";
}

}  // namespace detail

const FieldInfo* TypeInfo::field(std::string_view n) const {
  for (auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const OperationInfo* TypeInfo::operation(std::string_view n) const {
  for (auto& o : operations)
    if (o.name == n) return &o;
  return nullptr;
}

Registry& Registry::global() {
  // Built on first call, since HORROR_COMPONENT registers from static initialisers whose order
  // across source files is not fixed.
  static Registry r;
  return r;
}

bool Registry::insert(std::unique_ptr<TypeInfo> info) {
  // The first type registered under a name stays, and a later one is dropped with false as the
  // answer.
  if (find(info->name)) return false;
  // Each TypeInfo has its own allocation, so pointers handed out by find stay valid while the list
  // grows.
  types_.push_back(std::move(info));
  return true;
}

const TypeInfo* Registry::find(std::string_view name) const {
  for (auto& t : types_)
    if (t->name == name) return t.get();
  return nullptr;
}

const TypeInfo* Registry::find(std::type_index type) const {
  for (auto& t : types_)
    if (t->type == type) return t.get();
  return nullptr;
}

std::vector<const TypeInfo*> Registry::all() const {
  std::vector<const TypeInfo*> out;
  for (auto& t : types_) out.push_back(t.get());
  // Sorted by name so that the result does not depend on the order of registration.
  std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->name < b->name; });
  return out;
}

std::unique_ptr<Component> Registry::create(std::string_view name) const {
  auto* t = find(name);
  if (!t) return nullptr;
  auto c = t->create();
  c->type_ = t;
  return c;
}

std::optional<std::string> Registry::invoke(Component& c, std::string_view op, const Arg& arg) {
  const TypeInfo* t = c.type();
  if (!t) return "component is not registered";
  const OperationInfo* o = t->operation(op);
  if (!o) return t->name + " has no operation \"" + std::string(op) + "\"";
  Arg a = arg;
  // An int widens for a float operation, 3 becoming 3.0; a float given to an int operation is
  // refused below.
  if (o->arg == ArgKind::Float && std::holds_alternative<int>(a)) a = static_cast<float>(std::get<int>(a));
  // The wrappers made by TypeBuilder::op call std::get, which throws on a mismatch, so the kinds
  // must agree before the call.
  if (argKindOf(a) != o->arg)
    return t->name + "." + o->name + " takes " + argKindName(o->arg) + ", not " + argKindName(argKindOf(a));
  o->invoke(c, a);
  return {};
}

}  // namespace horror
