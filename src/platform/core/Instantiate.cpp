/*
 * Clones a live object tree by writing each registered field to JSON and reading it back into a
 * new component. Object and component references only queue steps in the shared LoadContext during
 * that walk, so they are resolved once the whole tree is built. The engine adopts the copy last,
 * so an error in either phase discards a tree it never received.
 */
#include "platform/core/Instantiate.h"

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/core/Scene.h"

namespace horror {

namespace {

std::shared_ptr<GameObject> copyTree(Engine& engine, const GameObject& src, LoadContext& ctx, std::string& error) {
  auto o = std::make_shared<GameObject>(engine, src.name);
  o->tag = src.tag;
  o->transform = src.transform;
  if (!src.activeSelf()) o->setActive(false);
  for (auto& c : src.components()) {
    const TypeInfo* info = c->type();
    if (!info) {
      error = "\"" + src.name + "\" has a component that is not registered";
      return nullptr;
    }
    auto copy = info->create();
    for (auto& f : info->fields) {
      ctx.jsonPath = src.name + "." + info->name + "." + f.name;
      if (auto e = f.read(*copy, f.write(*c), ctx)) {
        error = ctx.where() + ": " + *e;
        return nullptr;
      }
    }
    copy->setEnabled(c->enabled());
    o->attach(std::move(copy));
  }
  for (auto& ch : src.children()) {
    // A destroyed child is left out together with everything below it.
    if (ch->destroyed()) continue;
    auto kid = copyTree(engine, *ch, ctx, error);
    if (!kid) return nullptr;
    o->appendChild(std::move(kid));
  }
  return o;
}

}  // namespace

GameObject* instantiate(Engine& engine, const GameObject& source, GameObject* parent) {
  LoadContext ctx;
  ctx.file = "copy of " + source.path();
  if (Scene* s = engine.activeScene()) ctx.assetRoot = s->assetRoot;
  ctx.findObject = [&engine](std::string_view path) { return engine.findAny(path); };
  std::string error;
  auto tree = copyTree(engine, source, ctx, error);
  // The queued steps write straight into fields of the copied components, so they must run while
  // both tree and ctx are alive. The first error stops them.
  if (tree)
    for (auto& step : ctx.deferred)
      if (auto e = step()) {
        error = *e;
        tree.reset();
        break;
      }
  if (!tree) {
    engine.log().write("cannot copy object: " + error);
    return nullptr;
  }
  // The template is usually kept inactive in the scene; the copy plays.
  tree->setActive(true);
  return &engine.adopt(std::move(tree), parent);
}

}  // namespace horror
