// What the renderer drew in one frame, in drawing order, on canvas coordinates.
// Tests read it to check what the player sees; the window uses it to find the
// menu choice or slider under the pointer.
#pragma once

#include <string>
#include <vector>

#include "platform/services/Math.h"

namespace horror {

struct DrawItem {
  // "Fill" (a plain rectangle), "Image" (a picture), "Text" (one run of one line),
  // "Caret", "Check", "SliderFill", "SliderHandle", "SayBox", "MenuChoice", "Video";
  // of the world: "Mesh" (text: the mesh), "Sprite" (text: the picture), "Particles"
  // (text: how many), each only while it is in view, its rect the covered bounds;
  // "Camera": the camera's picture behind the scene.
  std::string kind;
  std::string path;   // object path of the control that drew it
  std::string text;   // a run's text, an image's source, a menu choice's text
  Rect rect;          // canvas pixels, y down (the bounds, when turned)
  float angle = 0;    // radians, counter-clockwise: the control is drawn turned by it
  Color color;        // after tint and fades
  bool bold = false;
  int index = -1;     // menu choice index
  // Drawn in perspective on a tracked tag: the drawn corners (tl, tr, br, bl), canvas
  // pixels; `rect` is then their bounds. Empty otherwise.
  std::vector<Vec2> quad;

  static DrawItem of(std::string kind, std::string path, std::string text, Rect rect, Color color) {
    DrawItem i;
    i.kind = std::move(kind), i.path = std::move(path), i.text = std::move(text), i.rect = rect, i.color = color;
    return i;
  }
};

class DrawList {
 public:
  void clear() { items_.clear(); }
  void add(DrawItem item) { items_.push_back(std::move(item)); }
  const std::vector<DrawItem>& items() const { return items_; }

  // Every item of a kind (and of one control when `path` is given).
  std::vector<const DrawItem*> find(const std::string& kind, const std::string& path = {}) const {
    std::vector<const DrawItem*> out;
    for (auto& i : items_)
      if (i.kind == kind && (path.empty() || i.path == path)) out.push_back(&i);
    return out;
  }
  // The text runs of a control joined in drawing order (lines separated by nothing).
  std::string textOf(const std::string& path) const {
    std::string out;
    for (auto& i : items_)
      if (i.kind == "Text" && i.path == path) out += i.text;
    return out;
  }
  // The last (topmost) item of a kind under a canvas point.
  const DrawItem* topmost(const std::string& kind, Vec2 p) const {
    for (auto it = items_.rbegin(); it != items_.rend(); ++it)
      if (it->kind == kind && it->rect.contains(p)) return &*it;
    return nullptr;
  }

 private:
  std::vector<DrawItem> items_;
};

}  // namespace horror
