// A text picture of the screen: the visible controls and the drawn world objects
// in hierarchy order, each with its kind, path, text, state and rectangle on the
// canvas (a world object's is its projection through the main camera, while it is
// in view), then one line of what the scene listens to (sensors, fingers, tags).
// The terminal front end prints it and scripts print it with `dump`.
#pragma once

#include <string>
#include <vector>

#include "platform/services/Math.h"

namespace horror {

class Engine;
class GameObject;

struct DumpItem {
  std::string kind;   // "Text", "Button", "Input", "Toggle", "Slider", "Image", "Say", "Menu", "Sprite", "Mesh" ...
  std::string path;   // object path
  std::string text;   // what it shows (rich-text tags as written)
  std::string state;  // e.g. "interactable", "off", "fill=0.50"
  Rect rect;
};

class DumpWriter {
 public:
  explicit DumpWriter(const GameObject& object) : object_(object) {}
  // A control: the object's own canvas rectangle.
  void add(std::string kind, std::string text, std::string state = {});
  // A world object: its rectangle on the canvas.
  void addAt(std::string kind, std::string text, Rect rect, std::string state = {});
  // What the scene reacts to now, e.g. "tilt: accelerometer" (said once however
  // many components say it).
  void listen(std::string what);

  std::vector<DumpItem> items;
  std::vector<std::string> listens;

 private:
  const GameObject& object_;
};

struct Screen {
  std::vector<DumpItem> items;
  std::vector<std::string> listens;  // in first-said order, no repeats
};

Screen collectScreen(Engine& engine);

// How texts with rich-text tags are printed: without the tags, or with bold and
// colour as ANSI escapes (for a terminal that shows them).
enum class TextMarkup { Plain, Ansi };
std::string formatScreen(Engine& engine, TextMarkup markup = TextMarkup::Plain);
// A rich text for a terminal.
std::string terminalText(const std::string& rich, TextMarkup markup);
// Whether the terminal on this file descriptor shows ANSI escapes (a tty, TERM not
// "dumb", NO_COLOR not set).
bool ansiTerminal(int fd);

}  // namespace horror
