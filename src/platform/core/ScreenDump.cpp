/*
 * Turns the running scene into a text picture. collectScreen walks the tree from each root, and a
 * fresh DumpWriter per active object gathers what its live components report through add, addAt
 * and listen. walk moves those items into one Screen, parents before children, and merges the
 * listens without repeats. formatScreen prints that Screen item by item, passes the texts through
 * terminalText, and ends with the input lines. The caller of formatScreen picks the markup, for
 * which ansiTerminal gives the answer.
 */
#include "platform/core/ScreenDump.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/core/Engine.h"
#include "platform/core/RichText.h"
#include "platform/core/Scene.h"

namespace horror {

void DumpWriter::add(std::string kind, std::string text, std::string state) {
  addAt(std::move(kind), std::move(text), object_.transform.rect, std::move(state));
}

void DumpWriter::addAt(std::string kind, std::string text, Rect rect, std::string state) {
  items.push_back(DumpItem{std::move(kind), object_.path(), std::move(text), std::move(state), rect});
}

void DumpWriter::listen(std::string what) { listens.push_back(std::move(what)); }

namespace {
void walk(const GameObject& o, Screen& out) {
  // Returning here drops the whole subtree, so the children of an inactive object are not visited
  // either.
  if (!o.activeInHierarchy()) return;
  DumpWriter w(o);
  for (auto& c : o.components())
    if (c->isLive()) c->dump(w);
  for (auto& i : w.items) out.items.push_back(std::move(i));
  for (auto& l : w.listens)
    if (std::find(out.listens.begin(), out.listens.end(), l) == out.listens.end()) out.listens.push_back(std::move(l));
  for (auto& ch : o.children()) walk(*ch, out);
}

std::string ansiColour(Color c) {
  // Channels are clamped before scaling, so 1.5 prints as 255, and 0.5 rounds to 128. The longest
  // escape is 19 characters, which fits the buffer.
  auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  char buf[32];
  std::snprintf(buf, sizeof buf, "\x1b[38;2;%d;%d;%dm", byte(c.r), byte(c.g), byte(c.b));
  return buf;
}
}  // namespace

Screen collectScreen(Engine& engine) {
  Screen out;
  for (auto* r : engine.roots()) walk(*r, out);
  return out;
}

std::string terminalText(const std::string& rich, TextMarkup markup) {
  if (markup == TextMarkup::Plain) return plainText(rich);
  std::string out;
  for (const TextSpan& s : parseRichText(rich)) {
    if (s.lineBreak) {
      out += "\n";
      continue;
    }
    std::string on;
    if (s.style.bold) on += "\x1b[1m";
    if (s.style.italic) on += "\x1b[3m";
    if (s.style.hasColor) on += ansiColour(s.style.color);
    // Each styled span closes with a reset, so its bold or colour cannot run into the next one.
    out += on.empty() ? s.text : on + s.text + "\x1b[0m";
  }
  return out;
}

bool ansiTerminal(int fd) {
  // NO_COLOR counts by its presence: even an empty value turns the escapes off.
  if (!isatty(fd) || std::getenv("NO_COLOR")) return false;
  const char* term = std::getenv("TERM");
  return term && *term && std::string(term) != "dumb";
}

std::string formatScreen(Engine& engine, TextMarkup markup) {
  std::ostringstream s;
  s << "== scene " << engine.activeSceneName() << " · frame " << engine.frameCount() << " · t="
    << engine.clock().time() << " s ==\n";
  Screen screen = collectScreen(engine);
  for (auto& i : screen.items) {
    s << "[" << i.kind << "] " << i.path;
    if (!i.text.empty()) {
      // Further lines of a text are indented under the first.
      std::string text = terminalText(i.text, markup);
      // The replacement is five characters long and the search resumes just behind it: a break at
      // index 1 is replaced and the next search starts at 6, so the inserted break is not found
      // again.
      for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 5) text.replace(at, 1, "\n    ");
      s << " \"" << text << "\"";
    }
    if (!i.state.empty()) s << " (" << i.state << ")";
    if (!i.rect.empty()) {
      char buf[96];
      std::snprintf(buf, sizeof buf, " @%g,%g %gx%g", std::round(i.rect.x), std::round(i.rect.y), std::round(i.rect.w),
                    std::round(i.rect.h));
      s << buf;
    }
    s << "\n";
  }
  s << "listens:";
  if (screen.listens.empty()) s << " taps";
  bool touches = false;
  for (std::size_t k = 0; k < screen.listens.size(); ++k) {
    s << (k ? " · " : " ") << screen.listens[k];
    touches |= screen.listens[k].find("touch") != std::string::npos;
  }
  s << "\n";
  // Fingers are in screen pixels from the bottom left (as on phones), the rectangles above on the canvas.
  if (touches) {
    // The factors lead from canvas to touch: a 1440 x 2560 screen gives 2 and 2, so canvas 100,
    // 200 is touched at 200, 2560 - 400 = 2160.
    float sx = engine.screenWidth() / kCanvasWidth, sy = engine.screenHeight() / kCanvasHeight;
    char buf[160];
    if (sx == 1 && sy == 1)
      std::snprintf(buf, sizeof buf, "touch X Y is in screen pixels from the bottom left: canvas x, y is touch x, %g - y\n",
                    static_cast<double>(kCanvasHeight));
    else
      std::snprintf(buf, sizeof buf,
                    "touch X Y is in screen pixels from the bottom left: canvas x, y is touch %g*x, %d - %g*y\n",
                    static_cast<double>(sx), engine.screenHeight(), static_cast<double>(sy));
    s << buf;
  }
  return s.str();
}

}  // namespace horror
