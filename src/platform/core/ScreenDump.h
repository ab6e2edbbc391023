// A text picture of the screen: the visible controls in hierarchy order, each with
// its kind, path, text, state and rectangle. The terminal front end prints it and
// scripts print it with `dump`; renderers draw from the same walk.
#pragma once

#include <string>
#include <vector>

#include "platform/services/Math.h"

namespace horror {

class Engine;
class GameObject;

struct DumpItem {
  std::string kind;   // "Text", "Button", "Input", "Toggle", "Slider", "Image", "Say", "Menu" ...
  std::string path;   // object path
  std::string text;   // what it shows
  std::string state;  // e.g. "interactable", "off", "fill=0.50"
  Rect rect;
};

class DumpWriter {
 public:
  explicit DumpWriter(const GameObject& object) : object_(object) {}
  void add(std::string kind, std::string text, std::string state = {});
  std::vector<DumpItem> items;

 private:
  const GameObject& object_;
};

std::vector<DumpItem> collectScreen(Engine& engine);
std::string formatScreen(Engine& engine);

}  // namespace horror
