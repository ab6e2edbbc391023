#include "platform/core/ScreenDump.h"

#include <cstdio>
#include <sstream>

#include "platform/core/Engine.h"
#include "platform/core/Scene.h"

namespace horror {

void DumpWriter::add(std::string kind, std::string text, std::string state) {
  items.push_back(DumpItem{std::move(kind), object_.path(), std::move(text), std::move(state), object_.transform.rect});
}

namespace {
void walk(const GameObject& o, std::vector<DumpItem>& out) {
  if (!o.activeInHierarchy()) return;
  DumpWriter w(o);
  for (auto& c : o.components())
    if (c->isLive()) c->dump(w);
  for (auto& i : w.items) out.push_back(std::move(i));
  for (auto& ch : o.children()) walk(*ch, out);
}
}  // namespace

std::vector<DumpItem> collectScreen(Engine& engine) {
  std::vector<DumpItem> out;
  for (auto* r : engine.roots()) walk(*r, out);
  return out;
}

std::string formatScreen(Engine& engine) {
  std::ostringstream s;
  s << "== scene " << engine.activeSceneName() << " · frame " << engine.frameCount() << " · t="
    << engine.clock().time() << " s ==\n";
  for (auto& i : collectScreen(engine)) {
    s << "[" << i.kind << "] " << i.path;
    if (!i.text.empty()) s << " \"" << i.text << "\"";
    if (!i.state.empty()) s << " (" << i.state << ")";
    if (!i.rect.empty()) {
      char buf[96];
      std::snprintf(buf, sizeof buf, " @%g,%g %gx%g", i.rect.x, i.rect.y, i.rect.w, i.rect.h);
      s << buf;
    }
    s << "\n";
  }
  return s.str();
}

}  // namespace horror
