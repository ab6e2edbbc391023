// Draws the controls of the loaded scene (and the persistent objects) with an SDL
// renderer, in hierarchy order, and records each drawing in a DrawList.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/services/Math.h"
#include "platform/backends/sdl/DrawList.h"
#include "platform/backends/sdl/RichText.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace horror {

class Engine;
class FontSet;
class GameObject;
class Log;
struct Texture;

// Canvas to window: window = offset + canvas * scale (window pixels).
struct CanvasView {
  float scale = 1;
  float offsetX = 0, offsetY = 0;
  Vec2 toWindow(Vec2 c) const { return {offsetX + c.x * scale, offsetY + c.y * scale}; }
  Vec2 toCanvas(Vec2 w) const { return {(w.x - offsetX) / scale, (w.y - offsetY) / scale}; }
};

// A full-canvas picture over everything (the video backend's current frame).
struct Overlay {
  std::string picture;  // file path; empty: black only
  std::string label;    // what the draw list names (the clip)
};

class SdlRenderer {
 public:
  SdlRenderer(SDL_Renderer* renderer, FontSet& fonts, Log* log);
  ~SdlRenderer();
  SdlRenderer(const SdlRenderer&) = delete;
  SdlRenderer& operator=(const SdlRenderer&) = delete;

  // Draws the canvas into the view (the caller clears and presents).
  void draw(Engine& engine, const CanvasView& view, const Overlay* overlay = nullptr);
  const DrawList& drawList() const { return list_; }

  // The input method's text being composed in the focused field (drawn underlined).
  void setComposition(std::string text) { composition_ = std::move(text); }
  // The control held under the pointer, drawn darker.
  void setPressed(const GameObject* o) { pressed_ = o; }

  // Draws a line of plain text at window pixels (the side panel).
  void drawLabel(const std::string& text, float x, float y, int pixels, Color color);
  // Measures a text at a canvas font size (canvas pixels).
  Vec2 measure(const std::string& text, const TextStyle& style, int fontSize);

 private:
  struct Cached {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
    std::int64_t used = 0;
  };
  void walk(const GameObject& o);
  void drawImage(const GameObject& o, const class Image& img);
  void drawText(const GameObject& o, const std::string& rich, Rect box, int fontSize, Color base,
                const std::string& alignment, bool wrap, bool middle, bool tags = true);
  void drawButtonFallback(const GameObject& o);
  void drawInput(const GameObject& o, const class InputField& f);
  void drawToggle(const GameObject& o, const class Toggle& t);
  void drawSlider(const GameObject& o, const class Slider& s);
  void drawSay(const GameObject& o, const class SayDialog& d);
  void drawMenu(const GameObject& o, const class MenuDialog& m);
  void fill(Rect r, Color c);
  void outline(Rect r, Color c, float width = 2);
  void triangle(Vec2 a, Vec2 b, Vec2 c, Color color);
  Color tintFor(const GameObject& o) const;
  Cached* textTexture(const std::string& text, int pixels, bool bold, bool italic);
  SDL_Texture* pictureTexture(const std::string& file);
  SDL_Texture* downloadedTexture(const std::shared_ptr<Texture>& t);
  void evict();

  SDL_Renderer* renderer_;
  FontSet& fonts_;
  Log* log_;
  Engine* engine_ = nullptr;
  CanvasView view_;
  DrawList list_;
  std::string composition_;
  const GameObject* pressed_ = nullptr;
  std::int64_t frame_ = 0;
  std::unordered_map<std::string, Cached> text_;
  std::map<std::string, SDL_Texture*> pictures_;
  std::map<const Texture*, std::pair<std::weak_ptr<Texture>, SDL_Texture*>> downloads_;
};

}  // namespace horror
