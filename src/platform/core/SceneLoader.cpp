/*
 * Builds a Scene from JSON text and reports failure as a message with a null scene. load reads the
 * file and derives the scene name; loadText parses, then works in two passes. The first has
 * Builder create objects, components and children recursively; the second runs the steps gathered
 * in the LoadContext, which look up objects by path. That context is shared throughout and also
 * holds the JSON path that error messages name.
 */
#include "platform/core/SceneLoader.h"

#include <fstream>
#include <sstream>

#include "platform/core/BoundedJson.h"
#include "platform/core/Engine.h"
#include "platform/core/Registry.h"

namespace horror {

namespace {

// Thrown from any depth of the recursion and caught in loadText, which turns it into the result's
// message.
struct Failure {
  std::string message;
};

// Counts from 1 and stops at the end of the text if `byte` lies beyond it.
int lineOf(const std::string& text, std::size_t byte) {
  int line = 1;
  for (std::size_t i = 0; i < byte && i < text.size(); ++i)
    if (text[i] == '\n') ++line;
  return line;
}

// Holds references only, so the engine and the context must outlive it. The context's jsonPath has
// to be set before each read or check, because fail() takes the location from it.
class Builder {
 public:
  Builder(Engine& engine, LoadContext& ctx) : engine_(engine), ctx_(ctx) {}

  std::shared_ptr<GameObject> object(const json& j, const std::string& path, GameObject* parent) {
    ctx_.jsonPath = path;
    if (!j.is_object()) fail("an object must be a JSON object");
    auto name = j.find("name");
    if (name == j.end() || !name->is_string() || name->get<std::string>().empty())
      fail("an object needs a non-empty \"name\"");
    // '/' separates the parts of a path in Scene::find, so a name holding one could not be found.
    if (name->get<std::string>().find('/') != std::string::npos) fail("an object name may not contain '/'");
    auto o = std::make_shared<GameObject>(engine_, name->get<std::string>());
    (void)parent;
    for (auto& [key, value] : j.items()) {
      ctx_.jsonPath = path + "." + key;
      if (key == "name") continue;
      if (key == "tag") {
        read(value, o->tag);
      } else if (key == "active") {
        bool a = true;
        read(value, a);
        o->setActive(a);
      } else if (key == "position") {
        read(value, o->transform.position);
      } else if (key == "rotation") {
        read(value, o->transform.rotation);
      } else if (key == "scale") {
        read(value, o->transform.scale);
      } else if (key == "rect") {
        read(value, o->transform.rect);
      } else if (key == "components") {
        if (!value.is_array()) fail("\"components\" must be a list");
        for (std::size_t i = 0; i < value.size(); ++i)
          component(value[i], path + ".components[" + std::to_string(i) + "]", *o);
      } else if (key == "children") {
        if (!value.is_array()) fail("\"children\" must be a list");
        for (std::size_t i = 0; i < value.size(); ++i) {
          // The child is complete, with its own components and children, before it is appended.
          // Paths grow with the recursion, as in "objects[0].children[2].components[1]".
          o->appendChild(object(value[i], path + ".children[" + std::to_string(i) + "]", o.get()));
        }
      } else {
        fail("unknown object key \"" + key + "\"");
      }
    }
    return o;
  }

 private:
  template <class T>
  void read(const json& j, T& out) {
    if (auto e = FieldCodec<T>::read(j, out, ctx_)) fail(*e);
  }

  void component(const json& j, const std::string& path, GameObject& o) {
    ctx_.jsonPath = path;
    if (!j.is_object()) fail("a component must be a JSON object");
    auto type = j.find("type");
    if (type == j.end() || !type->is_string()) fail("a component needs a \"type\"");
    const TypeInfo* info = Registry::global().find(type->get<std::string>());
    // Moved to the type key before the check, so that an unknown type is reported there and not at
    // the component as a whole.
    ctx_.jsonPath = path + ".type";
    if (!info) fail("unknown component type \"" + type->get<std::string>() + "\"");
    auto c = info->create();
    for (auto& [key, value] : j.items()) {
      ctx_.jsonPath = path + "." + key;
      if (key == "type") continue;
      if (key == "enabled") {
        bool on = true;
        read(value, on);
        c->setEnabled(on);
        continue;
      }
      const FieldInfo* f = info->field(key);
      if (!f) fail("unknown field \"" + key + "\" of " + info->name);
      if (auto e = f->read(*c, value, ctx_)) fail(*e);
    }
    // Attached only after its fields have been read, so the object never receives a half-filled
    // component.
    o.attach(std::move(c));
  }

  [[noreturn]] void fail(const std::string& message) { throw Failure{ctx_.where() + ": " + message}; }

  Engine& engine_;
  LoadContext& ctx_;
};

}  // namespace

SceneLoadResult SceneLoader::load(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {nullptr, file.string() + ": cannot be read"};
  std::stringstream buf;
  buf << in.rdbuf();
  std::string name = file.filename().string();
  const std::string suffix = ".scene.json";
  // "menu.scene.json" gives the name "menu"; a file called just ".scene.json" keeps its full name,
  // since nothing would be left.
  if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
    name = name.substr(0, name.size() - suffix.size());
  auto result = loadText(buf.str(), name, file.string(), file.parent_path());
  if (result.scene) result.scene->file = file;
  return result;
}

SceneLoadResult SceneLoader::loadText(const std::string& text, const std::string& name, const std::string& fileLabel,
                                      const std::filesystem::path& assetRoot) {
  // Bounded: an object nests two levels per generation of children, and the builder
  // recurses on them, so the file's depth must not be the stack's limit.
  std::string why;
  JsonSyntaxError syntax;
  auto parsed = parseBoundedJson(text, &why, {}, &syntax);
  if (!parsed) {
    // Without a syntax detail the parser's own reason is reported; otherwise the byte offset is
    // turned into a line number.
    if (syntax.detail.empty()) return {nullptr, fileLabel + ": " + why};
    return {nullptr, fileLabel + ":" + std::to_string(lineOf(text, syntax.byte)) + ": not valid JSON: " + syntax.detail};
  }
  json doc = std::move(*parsed);
  LoadContext ctx;
  ctx.file = fileLabel;
  ctx.assetRoot = assetRoot;
  auto scene = std::make_unique<Scene>(name);
  scene->assetRoot = assetRoot;
  try {
    if (!doc.is_object()) throw Failure{fileLabel + ": the scene must be a JSON object"};
    // Unknown keys are refused before any object is built; "comment" is accepted and ignored.
    for (auto& [key, value] : doc.items()) {
      ctx.jsonPath = key;
      if (key == "objects") continue;
      if (key == "comment") continue;
      throw Failure{ctx.where() + ": unknown scene key \"" + key + "\""};
    }
    auto objects = doc.find("objects");
    if (objects == doc.end() || !objects->is_array()) throw Failure{fileLabel + ": the scene needs an \"objects\" list"};
    Builder b(engine_, ctx);
    for (std::size_t i = 0; i < objects->size(); ++i)
      scene->addRoot(b.object((*objects)[i], "objects[" + std::to_string(i) + "]", nullptr));

    // Second pass: references, now that every object exists.
    Scene* s = scene.get();
    // Looks in the new scene first, then among the engine's persistent objects that are not
    // destroyed, inactive ones included. The raw scene pointer is good for the whole second pass
    // because `scene` keeps ownership until the return.
    ctx.findObject = [this, s](std::string_view path) -> GameObject* {
      if (auto* o = s->find(path, true)) return o;
      for (auto& p : engine_.persistentObjects()) {
        if (p->destroyed()) continue;
        if (path.find('/') == std::string_view::npos) {
          if (auto* f = findByName(*p, path, true)) return f;
        } else if (path.substr(0, path.find('/')) == p->name) {
          if (auto* f = p->findPath(path.substr(path.find('/') + 1))) return f;
        }
      }
      return nullptr;
    };
    // The first step that returns an error ends the load.
    for (auto& step : ctx.deferred)
      if (auto e = step()) throw Failure{*e};
  } catch (const Failure& f) {
    // The partly built scene is released with `scene` on return, so the caller gets either a
    // complete scene or none.
    return {nullptr, f.message};
  } catch (const std::exception& e) {
    return {nullptr, fileLabel + ": " + e.what()};
  }
  return {std::move(scene), {}};
}

}  // namespace horror
