// The component registry. Each component type registers by name its settings
// (typed fields) and its public operations (no argument, or one bool, int, float
// or string argument). Scene files, button bindings and flowchart commands reach
// components only through this registry.
//
//   HORROR_COMPONENT(Blinker) {
//     t.field("period", &Blinker::period)      // float, seconds
//      .field("lamp", &Blinker::lamp)          // ObjectRef, a path in the scene
//      .op("Toggle", &Blinker::Toggle);        // void Toggle()
//   }
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Handle.h"
#include "platform/services/Math.h"

namespace horror {

using json = nlohmann::json;
class GameObject;

// ---- operation arguments ---------------------------------------------------

enum class ArgKind { None, Bool, Int, Float, String };
using Arg = std::variant<std::monostate, bool, int, float, std::string>;

const char* argKindName(ArgKind k);
ArgKind argKindOf(const Arg& a);
// The JSON value as an argument of the given kind, or nothing when it does not fit
// (an int fits a float argument; nothing else converts).
std::optional<Arg> argFromJson(ArgKind kind, const json& value);

// ---- loading context ------------------------------------------------------

// Handed to field readers while a scene file is read. References are resolved in a
// second pass, once every object of the scene exists.
struct LoadContext {
  std::string file;                    // scene file, for messages
  std::string jsonPath;                // where in the file the current value is
  std::filesystem::path assetRoot;     // asset paths are relative to this folder
  // Finds an object by slash-separated path in the scene being loaded, then among
  // the persistent objects. Valid during the resolve pass.
  std::function<GameObject*(std::string_view)> findObject;
  // Resolve steps; each answers an error message or nothing.
  std::vector<std::function<std::optional<std::string>()>> deferred;

  void defer(std::function<std::optional<std::string>()> step) { deferred.push_back(std::move(step)); }
  std::string where() const { return file + ": " + jsonPath; }
};

using ReadResult = std::optional<std::string>;  // an error message, or nothing when fine

// ---- field codecs -----------------------------------------------------------

// An asset: a file below the scene folder (pictures, sounds, fonts).
struct Asset {
  std::string path;                // as written in the scene, relative
  std::filesystem::path resolved;  // absolute path on disk; empty when unset
  bool empty() const { return path.empty(); }
  friend bool operator==(const Asset& a, const Asset& b) { return a.path == b.path; }
};

template <class T, class Enable = void>
struct FieldCodec;  // read(json, T&, LoadContext&) -> ReadResult; write(const T&) -> json; name()

#define HORROR_SCALAR_CODEC(Type, Check, Name)                                           \
  template <>                                                                            \
  struct FieldCodec<Type> {                                                              \
    static ReadResult read(const json& j, Type& out, LoadContext&) {                     \
      if (!(Check)) return std::string("expected ") + Name + ", got " + j.type_name();   \
      out = j.get<Type>();                                                               \
      return {};                                                                         \
    }                                                                                    \
    static json write(const Type& v) { return v; }                                       \
    static std::string name() { return Name; }                                           \
  };
HORROR_SCALAR_CODEC(bool, j.is_boolean(), "bool")
HORROR_SCALAR_CODEC(std::string, j.is_string(), "string")
HORROR_SCALAR_CODEC(float, j.is_number(), "float")
HORROR_SCALAR_CODEC(double, j.is_number(), "double")
#undef HORROR_SCALAR_CODEC

template <>
struct FieldCodec<int> {
  static ReadResult read(const json& j, int& out, LoadContext&);
  static json write(const int& v) { return v; }
  static std::string name() { return "int"; }
};

template <class T>
struct FloatArrayCodec {
  static ReadResult read(const json& j, T& out, LoadContext&, std::size_t n, float* dst, const char* nm) {
    if (!j.is_array() || j.size() != n) return std::string("expected ") + nm;
    for (std::size_t i = 0; i < n; ++i) {
      if (!j[i].is_number()) return std::string("expected ") + nm;
      dst[i] = j[i].get<float>();
    }
    (void)out;
    return {};
  }
};

template <>
struct FieldCodec<Vec2> {
  static ReadResult read(const json& j, Vec2& v, LoadContext& c) {
    float a[2];
    if (auto e = FloatArrayCodec<Vec2>::read(j, v, c, 2, a, "[x, y]")) return e;
    v = {a[0], a[1]};
    return {};
  }
  static json write(const Vec2& v) { return json::array({v.x, v.y}); }
  static std::string name() { return "vec2"; }
};
template <>
struct FieldCodec<Vec3> {
  static ReadResult read(const json& j, Vec3& v, LoadContext& c) {
    float a[3];
    if (auto e = FloatArrayCodec<Vec3>::read(j, v, c, 3, a, "[x, y, z]")) return e;
    v = {a[0], a[1], a[2]};
    return {};
  }
  static json write(const Vec3& v) { return json::array({v.x, v.y, v.z}); }
  static std::string name() { return "vec3"; }
};
template <>
struct FieldCodec<Quat> {
  static ReadResult read(const json& j, Quat& v, LoadContext& c) {
    float a[4];
    if (auto e = FloatArrayCodec<Quat>::read(j, v, c, 4, a, "[x, y, z, w]")) return e;
    v = {a[0], a[1], a[2], a[3]};
    return {};
  }
  static json write(const Quat& v) { return json::array({v.x, v.y, v.z, v.w}); }
  static std::string name() { return "quat"; }
};
template <>
struct FieldCodec<Color> {
  // [r, g, b] or [r, g, b, a], each 0..1, or "#rrggbb" / "#rrggbbaa".
  static ReadResult read(const json& j, Color& v, LoadContext&);
  static json write(const Color& v) { return json::array({v.r, v.g, v.b, v.a}); }
  static std::string name() { return "color"; }
};
template <>
struct FieldCodec<Rect> {
  static ReadResult read(const json& j, Rect& v, LoadContext& c) {
    float a[4];
    if (auto e = FloatArrayCodec<Rect>::read(j, v, c, 4, a, "[x, y, w, h]")) return e;
    v = {a[0], a[1], a[2], a[3]};
    return {};
  }
  static json write(const Rect& v) { return json::array({v.x, v.y, v.w, v.h}); }
  static std::string name() { return "rect"; }
};

template <>
struct FieldCodec<Asset> {
  static ReadResult read(const json& j, Asset& v, LoadContext& c);
  static json write(const Asset& v) { return v.path; }
  static std::string name() { return "asset"; }
};

// An object reference: the object's slash-separated path, or null.
template <>
struct FieldCodec<ObjectRef> {
  static ReadResult read(const json& j, ObjectRef& v, LoadContext& c);
  static json write(const ObjectRef& v);
  static std::string name() { return "object"; }
};

namespace detail {
ReadResult readComponentRef(const json& j, LoadContext& c, std::function<ReadResult(GameObject&)> bind);
std::string registeredName(std::type_index t);
}  // namespace detail

// A component reference: the path of the object that carries it (the first
// component of type T on that object is taken), or null.
template <class T>
struct FieldCodec<ComponentRef<T>> {
  static ReadResult read(const json& j, ComponentRef<T>& v, LoadContext& c) {
    return detail::readComponentRef(j, c, [&v](GameObject& o) -> ReadResult {
      T* comp = nullptr;
      for (auto& x : o.components())
        if ((comp = dynamic_cast<T*>(x.get()))) break;
      if (!comp) return std::string("no ") + detail::registeredName(typeid(T)) + " on that object";
      v = ComponentRef<T>(o.ref(), comp);
      return {};
    });
  }
  static json write(const ComponentRef<T>& v) { return FieldCodec<ObjectRef>::write(v.owner()); }
  static std::string name() { return "component:" + detail::registeredName(typeid(T)); }
};

template <class T>
struct FieldCodec<std::vector<T>> {
  static ReadResult read(const json& j, std::vector<T>& out, LoadContext& c) {
    if (!j.is_array()) return std::string("expected a list, got ") + j.type_name();
    out.clear();
    out.resize(j.size());
    std::string base = c.jsonPath;
    for (std::size_t i = 0; i < j.size(); ++i) {
      c.jsonPath = base + "[" + std::to_string(i) + "]";
      if (auto e = FieldCodec<T>::read(j[i], out[i], c)) return e;
    }
    c.jsonPath = base;
    return {};
  }
  static json write(const std::vector<T>& v) {
    json a = json::array();
    for (auto& x : v) a.push_back(FieldCodec<T>::write(x));
    return a;
  }
  static std::string name() { return "list<" + FieldCodec<T>::name() + ">"; }
};

// ---- type information ---------------------------------------------------------

struct FieldInfo {
  std::string name;
  std::string typeName;
  std::function<ReadResult(Component&, const json&, LoadContext&)> read;
  std::function<json(const Component&)> write;
};

struct OperationInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(Component&, const Arg&)> invoke;
};

struct TypeInfo {
  std::string name;
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<OperationInfo> operations;

  const FieldInfo* field(std::string_view n) const;
  const OperationInfo* operation(std::string_view n) const;
};

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  template <class M>
  TypeBuilder& field(std::string name, M T::*member) {
    FieldInfo f;
    f.name = std::move(name);
    f.typeName = FieldCodec<M>::name();
    f.read = [member](Component& c, const json& j, LoadContext& ctx) {
      return FieldCodec<M>::read(j, static_cast<T&>(c).*member, ctx);
    };
    f.write = [member](const Component& c) { return FieldCodec<M>::write(static_cast<const T&>(c).*member); };
    info_.fields.push_back(std::move(f));
    return *this;
  }

  TypeBuilder& op(std::string name, void (T::*fn)()) {
    return add(std::move(name), ArgKind::None, [fn](Component& c, const Arg&) { (static_cast<T&>(c).*fn)(); });
  }
  TypeBuilder& op(std::string name, void (T::*fn)(bool)) {
    return add(std::move(name), ArgKind::Bool,
               [fn](Component& c, const Arg& a) { (static_cast<T&>(c).*fn)(std::get<bool>(a)); });
  }
  TypeBuilder& op(std::string name, void (T::*fn)(int)) {
    return add(std::move(name), ArgKind::Int,
               [fn](Component& c, const Arg& a) { (static_cast<T&>(c).*fn)(std::get<int>(a)); });
  }
  TypeBuilder& op(std::string name, void (T::*fn)(float)) {
    return add(std::move(name), ArgKind::Float,
               [fn](Component& c, const Arg& a) { (static_cast<T&>(c).*fn)(std::get<float>(a)); });
  }
  TypeBuilder& op(std::string name, void (T::*fn)(std::string)) {
    return add(std::move(name), ArgKind::String,
               [fn](Component& c, const Arg& a) { (static_cast<T&>(c).*fn)(std::get<std::string>(a)); });
  }
  TypeBuilder& op(std::string name, void (T::*fn)(const std::string&)) {
    return add(std::move(name), ArgKind::String,
               [fn](Component& c, const Arg& a) { (static_cast<T&>(c).*fn)(std::get<std::string>(a)); });
  }

 private:
  TypeBuilder& add(std::string name, ArgKind kind, std::function<void(Component&, const Arg&)> fn) {
    info_.operations.push_back(OperationInfo{std::move(name), kind, std::move(fn)});
    return *this;
  }
  TypeInfo& info_;
};

class Registry {
 public:
  static Registry& global();

  template <class T>
  bool add(std::string name, void (*describe)(TypeBuilder<T>&)) {
    auto info = std::make_unique<TypeInfo>();
    info->name = std::move(name);
    info->type = typeid(T);
    info->create = [] { return std::unique_ptr<Component>(new T()); };
    TypeBuilder<T> b(*info);
    if (describe) describe(b);
    return insert(std::move(info));
  }

  const TypeInfo* find(std::string_view name) const;
  const TypeInfo* find(std::type_index type) const;
  std::vector<const TypeInfo*> all() const;

  // Creates a component by registered name; nullptr for an unknown name.
  std::unique_ptr<Component> create(std::string_view name) const;

  // Calls a registered operation; answers an error message when the component has
  // no such operation or the argument does not fit.
  static std::optional<std::string> invoke(Component& c, std::string_view op, const Arg& arg);

 private:
  bool insert(std::unique_ptr<TypeInfo> info);
  std::vector<std::unique_ptr<TypeInfo>> types_;
};

}  // namespace horror

// Registers a component type under its C++ name; the body receives `t`, a TypeBuilder.
#define HORROR_COMPONENT(Type)                                                                  \
  static void horrorDescribe_##Type(::horror::TypeBuilder<Type>& t);                             \
  [[maybe_unused]] static const bool horrorRegistered_##Type =                                   \
      ::horror::Registry::global().add<Type>(#Type, &horrorDescribe_##Type);                     \
  static void horrorDescribe_##Type([[maybe_unused]] ::horror::TypeBuilder<Type>& t)
