// Draws the whole frame of the loaded scene (and the persistent objects) through
// the GL device: the camera's background, the camera's picture (AR and QR views), the
// 3D world, the 2D world, then the controls in hierarchy order, each with its parents'
// rotation and scale (and the controls on a tracked tag in its perspective); records
// each drawing in a DrawList. Pictures come through SDL_image, texts through SDL_ttf.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/services/Math.h"
#include "platform/backends/gles/GlesDevice.h"
#include "platform/backends/sdl/CameraLayer.h"
#include "platform/backends/sdl/CanvasView.h"
#include "platform/backends/sdl/DrawList.h"
#include "platform/core/RichText.h"
#include "platform/render/WorldFrame.h"

struct SDL_Surface;

namespace horror {

class Engine;
class FontSet;
struct Asset;
class GameObject;
struct Texture;

// A full-canvas picture over everything (the video backend's current frame).
struct Overlay {
  std::string picture;  // file path; empty: black only
  std::string label;    // what the draw list names (the clip)
};

class SdlRenderer {
 public:
  SdlRenderer(GlesDevice& device, FontSet& fonts);
  ~SdlRenderer();
  SdlRenderer(const SdlRenderer&) = delete;
  SdlRenderer& operator=(const SdlRenderer&) = delete;

  // Draws the canvas into the view (the caller begins the frame and presents).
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
    GlTexture texture;
    int w = 0, h = 0;
    std::int64_t used = 0;
  };
  // Rest canvas coordinates of the control being drawn to where it is drawn.
  struct Placing {
    Vec2 from, to;  // rest centre, drawn centre
    Vec2 scale{1, 1};
    float cos = 1, sin = 0;
    Vec2 operator()(Vec2 p) const;
    Rect bounds(Rect r) const;
    bool identity() const { return from == to && scale == Vec2{1, 1} && sin == 0 && cos == 1; }
  };
  void drawWorld(Engine& engine);
  // A picture over the whole canvas is the scene's backdrop: it goes on to the edges of
  // the area, its edge texels repeated (a plain colour stays a plain colour).
  bool extendsBeyond(Rect r) const;
  void walk(const GameObject& o);
  void drawImage(const GameObject& o, const class Image& img);
  // The largest font size from fontSize down to minFontSize at which the text fits its box.
  int fittedFontSize(const std::string& rich, Rect box, int fontSize, int minFontSize);
  void drawText(const GameObject& o, const std::string& rich, Rect box, int fontSize, Color base,
                const std::string& alignment, bool wrap, bool middle, bool tags = true);
  void drawButtonFallback(const GameObject& o);
  void drawInput(const GameObject& o, const class InputField& f);
  void drawToggle(const GameObject& o, const class Toggle& t);
  void drawSlider(const GameObject& o, const class Slider& s);
  void drawSay(const GameObject& o, const class SayDialog& d);
  void drawMenu(const GameObject& o, const class MenuDialog& m);
  // A draw-list entry for a control, at its drawn place.
  DrawItem item(std::string kind, const GameObject& o, std::string text, Rect r, Color c) const;
  void fill(Rect r, Color c);
  void outline(Rect r, Color c, float width = 2);
  void triangle(Vec2 a, Vec2 b, Vec2 c, Color color);
  // A texture over a canvas rectangle (its `src` part, in 0..1), through the placing.
  void blit(const GlTexture& t, Rect dst, Rect src, Color c);
  // A rest rectangle's corners where they are drawn on the canvas (tl, tr, br, bl).
  std::array<Vec2, 4> canvasCorners(Rect r) const;
  Color tintFor(const GameObject& o) const;
  Cached* textTexture(const std::string& text, int pixels, bool bold, bool italic);
  GlTexture* pictureTexture(const std::string& file);
  // The picture of an asset, or the placeholder (reported once per object and asset).
  const GlTexture* assetTexture(const Asset& a, const GameObject& o);
  GlTexture* downloadedTexture(const std::shared_ptr<Texture>& t);
  GlTexture fromSurface(SDL_Surface* s);
  void missing(const GameObject& o, const std::string& what);
  void evict();

  GlesDevice& gl_;
  FontSet& fonts_;
  Engine* engine_ = nullptr;
  CanvasView view_;
  Placing placing_;
  CameraLayer camera_;
  std::optional<Homography> onTag_;  // the controls being drawn lie on a tag's plane
  std::optional<PixelRect> clip_;
  DrawList list_;
  std::string composition_;
  const GameObject* pressed_ = nullptr;
  std::int64_t frame_ = 0;
  std::unordered_map<std::string, Cached> text_;
  std::map<std::string, GlTexture> pictures_;  // an id of 0: the file did not load
  std::map<const Texture*, std::pair<std::weak_ptr<Texture>, GlTexture>> downloads_;
  GlTexture placeholder_;
  std::set<std::string> reported_;
};

}  // namespace horror
