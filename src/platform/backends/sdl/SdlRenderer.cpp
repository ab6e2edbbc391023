#include "platform/backends/sdl/SdlRenderer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/services/Log.h"
#include "platform/services/Texture.h"
#include "platform/components/flowchart/MenuDialog.h"
#include "platform/components/flowchart/SayDialog.h"
#include "platform/backends/sdl/FontSet.h"
#include "platform/components/ui/Button.h"
#include "platform/components/ui/Image.h"
#include "platform/components/ui/InputField.h"
#include "platform/components/ui/Slider.h"
#include "platform/components/ui/Text.h"
#include "platform/components/ui/Toggle.h"

namespace horror {

namespace {

Uint8 byte(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
Color mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Looks of controls that the scene gives no picture of their own.
constexpr Color kPanel{0.10f, 0.10f, 0.12f, 0.92f};
constexpr Color kEdge{0.62f, 0.62f, 0.66f, 1};
constexpr Color kAccent{0.72f, 0.12f, 0.12f, 1};
constexpr Color kPlaceholder{0.55f, 0.55f, 0.58f, 1};
// The tint of a control that is not interactable, and of one held down.
constexpr Color kDisabledTint{0.78f, 0.78f, 0.78f, 0.5f};
constexpr Color kPressedTint{0.78f, 0.78f, 0.78f, 1};

constexpr int kInputFontSize = 36;
constexpr int kSayFontSize = 36;

}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, FontSet& fonts, Log* log)
    : renderer_(renderer), fonts_(fonts), log_(log) {}

SdlRenderer::~SdlRenderer() {
  for (auto& [k, c] : text_)
    if (c.texture) SDL_DestroyTexture(c.texture);
  for (auto& [k, t] : pictures_)
    if (t) SDL_DestroyTexture(t);
  for (auto& [k, t] : downloads_)
    if (t.second) SDL_DestroyTexture(t.second);
}

void SdlRenderer::draw(Engine& engine, const CanvasView& view, const Overlay* overlay) {
  engine_ = &engine;
  view_ = view;
  ++frame_;
  list_.clear();
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_Rect clip{static_cast<int>(std::lround(view.offsetX)), static_cast<int>(std::lround(view.offsetY)),
                static_cast<int>(std::lround(kCanvasWidth * view.scale)),
                static_cast<int>(std::lround(kCanvasHeight * view.scale))};
  SDL_RenderSetClipRect(renderer_, &clip);
  for (auto* root : engine.roots()) walk(*root);
  if (overlay) {
    Rect all{0, 0, kCanvasWidth, kCanvasHeight};
    fill(all, {0, 0, 0, 1});
    Rect shown = all;
    if (SDL_Texture* t = overlay->picture.empty() ? nullptr : pictureTexture(overlay->picture)) {
      int w = 0, h = 0;
      SDL_QueryTexture(t, nullptr, nullptr, &w, &h);
      float s = std::min(kCanvasWidth / static_cast<float>(w), kCanvasHeight / static_cast<float>(h));
      shown = {(kCanvasWidth - w * s) / 2, (kCanvasHeight - h * s) / 2, w * s, h * s};
      Vec2 p = view_.toWindow({shown.x, shown.y});
      SDL_FRect dst{p.x, p.y, shown.w * view_.scale, shown.h * view_.scale};
      SDL_RenderCopyF(renderer_, t, nullptr, &dst);
    }
    list_.add(DrawItem::of("Video", {}, overlay->label, shown, {1, 1, 1, 1}));
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
  evict();
}

void SdlRenderer::walk(const GameObject& o) {
  if (!o.activeInHierarchy()) return;
  const Image* image = o.getComponent<Image>();
  for (auto& c : o.components()) {
    if (!c->isLive()) continue;
    Component* comp = c.get();
    if (auto* img = dynamic_cast<Image*>(comp)) {
      drawImage(o, *img);
    } else if (auto* t = dynamic_cast<Text*>(comp)) {
      drawText(o, t->text, o.transform.rect, t->fontSize, mul(t->color, tintFor(o)), t->alignment, true,
               true, t->richText);
    } else if (dynamic_cast<Button*>(comp)) {
      if (!image || !image->isLive()) drawButtonFallback(o);
    } else if (auto* f = dynamic_cast<InputField*>(comp)) {
      drawInput(o, *f);
    } else if (auto* tg = dynamic_cast<Toggle*>(comp)) {
      drawToggle(o, *tg);
    } else if (auto* s = dynamic_cast<Slider*>(comp)) {
      drawSlider(o, *s);
    } else if (auto* d = dynamic_cast<SayDialog*>(comp)) {
      drawSay(o, *d);
    } else if (auto* m = dynamic_cast<MenuDialog*>(comp)) {
      drawMenu(o, *m);
    }
  }
  for (auto& ch : o.children()) walk(*ch);
}

Color SdlRenderer::tintFor(const GameObject& o) const {
  // A control's own look, and the pictures and labels inside it, follow its state.
  for (const GameObject* p = &o; p; p = p->parent()) {
    bool disabled = false;
    if (auto* b = p->getComponent<Button>(); b && b->isLive()) disabled = !b->interactable;
    if (auto* t = p->getComponent<Toggle>(); t && t->isLive()) disabled = !t->interactable;
    if (auto* s = p->getComponent<Slider>(); s && s->isLive()) disabled = !s->interactable;
    if (auto* f = p->getComponent<InputField>(); f && f->isLive()) disabled = !f->interactable;
    if (disabled) return kDisabledTint;
    if (p == pressed_) return kPressedTint;
  }
  return {1, 1, 1, 1};
}

void SdlRenderer::fill(Rect r, Color c) {
  Vec2 p = view_.toWindow({r.x, r.y});
  SDL_FRect fr{p.x, p.y, r.w * view_.scale, r.h * view_.scale};
  SDL_SetRenderDrawColor(renderer_, byte(c.r), byte(c.g), byte(c.b), byte(c.a));
  SDL_RenderFillRectF(renderer_, &fr);
}

void SdlRenderer::outline(Rect r, Color c, float width) {
  fill({r.x, r.y, r.w, width}, c);
  fill({r.x, r.y + r.h - width, r.w, width}, c);
  fill({r.x, r.y, width, r.h}, c);
  fill({r.x + r.w - width, r.y, width, r.h}, c);
}

void SdlRenderer::triangle(Vec2 a, Vec2 b, Vec2 c, Color color) {
  SDL_Color col{byte(color.r), byte(color.g), byte(color.b), byte(color.a)};
  SDL_Vertex v[3];
  Vec2 pts[3] = {view_.toWindow(a), view_.toWindow(b), view_.toWindow(c)};
  for (int i = 0; i < 3; ++i) v[i] = SDL_Vertex{{pts[i].x, pts[i].y}, col, {0, 0}};
  SDL_RenderGeometry(renderer_, nullptr, v, 3, nullptr, 0);
}

SDL_Texture* SdlRenderer::pictureTexture(const std::string& file) {
  if (auto it = pictures_.find(file); it != pictures_.end()) return it->second;
  SDL_Texture* t = IMG_LoadTexture(renderer_, file.c_str());
  if (!t && log_) log_->write("picture not loaded: " + file + " (" + IMG_GetError() + ")");
  if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  pictures_[file] = t;  // a failure is remembered, so it is reported once
  return t;
}

SDL_Texture* SdlRenderer::downloadedTexture(const std::shared_ptr<Texture>& tex) {
  auto it = downloads_.find(tex.get());
  if (it != downloads_.end() && it->second.first.lock() == tex) return it->second.second;
  if (it != downloads_.end()) {
    if (it->second.second) SDL_DestroyTexture(it->second.second);
    downloads_.erase(it);
  }
  SDL_Texture* t = nullptr;
  if (tex->width > 0 && tex->height > 0 &&
      tex->rgba.size() >= static_cast<std::size_t>(tex->width) * tex->height * 4) {
    t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, tex->width, tex->height);
    if (t) {
      SDL_UpdateTexture(t, nullptr, tex->rgba.data(), tex->width * 4);
      SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    }
  }
  downloads_[tex.get()] = {tex, t};
  return t;
}

void SdlRenderer::drawImage(const GameObject& o, const Image& img) {
  Rect r = o.transform.rect;
  if (r.empty()) return;
  Color c = mul(img.color, tintFor(o));
  float amount = std::clamp(img.fillAmount, 0.0f, 1.0f);
  SDL_Texture* t = nullptr;
  if (img.texture()) t = downloadedTexture(img.texture());
  else if (!img.sprite.resolved.empty()) t = pictureTexture(img.sprite.resolved.string());
  // Filled horizontally from the left edge: the gauges of the game grow to the right.
  Rect shown{r.x, r.y, r.w * amount, r.h};
  if (amount <= 0) {
    list_.add(DrawItem::of(t ? "Image" : "Fill", o.path(), img.source(), shown, c));
    return;
  }
  if (t) {
    int w = 0, h = 0;
    SDL_QueryTexture(t, nullptr, nullptr, &w, &h);
    SDL_Rect src{0, 0, std::max(1, static_cast<int>(std::lround(w * amount))), h};
    Vec2 p = view_.toWindow({shown.x, shown.y});
    SDL_FRect dst{p.x, p.y, shown.w * view_.scale, shown.h * view_.scale};
    SDL_SetTextureColorMod(t, byte(c.r), byte(c.g), byte(c.b));
    SDL_SetTextureAlphaMod(t, byte(c.a));
    SDL_RenderCopyF(renderer_, t, &src, &dst);
  } else {
    fill(shown, c);
  }
  list_.add(DrawItem::of(t ? "Image" : "Fill", o.path(), img.source(), shown, c));
}

SdlRenderer::Cached* SdlRenderer::textTexture(const std::string& text, int pixels, bool bold, bool italic) {
  std::string key = std::to_string(pixels) + (bold ? "b" : "-") + (italic ? "i" : "-") + text;
  auto it = text_.find(key);
  if (it != text_.end()) {
    it->second.used = frame_;
    return &it->second;
  }
  TTF_Font* font = fonts_.get(pixels, bold, italic);
  if (!font) return nullptr;
  SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
  Cached c;
  if (s) {
    c.texture = SDL_CreateTextureFromSurface(renderer_, s);
    c.w = s->w, c.h = s->h;
    SDL_FreeSurface(s);
    if (c.texture) SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
  }
  c.used = frame_;
  return &(text_[key] = c);
}

void SdlRenderer::evict() {
  // Texts change every frame in places (counters); drop what was not drawn lately.
  if (text_.size() < 512) return;
  for (auto it = text_.begin(); it != text_.end();) {
    if (frame_ - it->second.used > 60) {
      if (it->second.texture) SDL_DestroyTexture(it->second.texture);
      it = text_.erase(it);
    } else {
      ++it;
    }
  }
}

Vec2 SdlRenderer::measure(const std::string& text, const TextStyle& style, int fontSize) {
  int size = style.size ? style.size : fontSize;
  int px = std::max(1, static_cast<int>(std::lround(size * view_.scale)));
  TTF_Font* font = fonts_.get(px, style.bold, style.italic);
  if (!font) return {0, static_cast<float>(size)};
  int w = 0, h = 0;
  if (!text.empty()) TTF_SizeUTF8(font, text.c_str(), &w, &h);
  return {w / view_.scale, TTF_FontLineSkip(font) / view_.scale};
}

void SdlRenderer::drawText(const GameObject& o, const std::string& rich, Rect box, int fontSize, Color base,
                           const std::string& alignment, bool wrap, bool middle, bool tags) {
  if (box.empty() || rich.empty()) return;
  auto spans = tags ? parseRichText(rich) : plainSpans(rich);
  auto lines = layoutRichText(spans, wrap ? box.w : 0, fontSize,
                              [&](const std::string& t, const TextStyle& s) { return measure(t, s, fontSize); });
  float total = 0;
  for (auto& l : lines) total += l.height;
  float y = box.y;
  // A block that fits sits in the middle of its box; a longer one starts at the top.
  if (middle && total < box.h) y += (box.h - total) / 2;
  float align = alignment == "center" ? 0.5f : alignment == "right" ? 1.0f : 0.0f;
  for (auto& line : lines) {
    float x0 = box.x + std::max(0.0f, box.w - line.width) * align;
    for (auto& run : line.runs) {
      int size = run.style.size ? run.style.size : fontSize;
      int px = std::max(1, static_cast<int>(std::lround(size * view_.scale)));
      Color c = run.style.hasColor ? Color{run.style.color.r, run.style.color.g, run.style.color.b,
                                           run.style.color.a * base.a}
                                   : base;
      Cached* tex = textTexture(run.text, px, run.style.bold, run.style.italic);
      Rect r{x0 + run.x, y + (line.height - (tex ? tex->h / view_.scale : 0)), run.width,
             tex ? tex->h / view_.scale : line.height};
      if (tex && tex->texture) {
        Vec2 p = view_.toWindow({r.x, r.y});
        SDL_FRect dst{p.x, p.y, static_cast<float>(tex->w), static_cast<float>(tex->h)};
        SDL_SetTextureColorMod(tex->texture, byte(c.r), byte(c.g), byte(c.b));
        SDL_SetTextureAlphaMod(tex->texture, byte(c.a));
        SDL_RenderCopyF(renderer_, tex->texture, nullptr, &dst);
      }
      DrawItem item = DrawItem::of("Text", o.path(), run.text, r, c);
      item.bold = run.style.bold;
      list_.add(std::move(item));
    }
    y += line.height;
  }
}

void SdlRenderer::drawButtonFallback(const GameObject& o) {
  Rect r = o.transform.rect;
  if (r.empty()) return;
  Color t = tintFor(o);
  fill(r, mul({0.22f, 0.08f, 0.08f, 1}, t));
  outline(r, mul(kEdge, t));
  list_.add(DrawItem::of("Fill", o.path(), {}, r, mul({0.22f, 0.08f, 0.08f, 1}, t)));
}

void SdlRenderer::drawInput(const GameObject& o, const InputField& f) {
  Rect r = o.transform.rect;
  if (r.empty()) return;
  Color t = tintFor(o);
  if (!o.getComponent<Image>()) {
    fill(r, mul(kPanel, t));
    outline(r, mul(f.focused() ? kAccent : kEdge, t));
  }
  float pad = 16;
  Rect inner{r.x + pad, r.y, r.w - 2 * pad, r.h};
  int size = std::min(kInputFontSize, static_cast<int>(r.h * 0.6f));
  SDL_Rect clip;
  SDL_RenderGetClipRect(renderer_, &clip);
  Vec2 a = view_.toWindow({inner.x, inner.y});
  SDL_Rect fieldClip{static_cast<int>(a.x), static_cast<int>(a.y), static_cast<int>(inner.w * view_.scale) + 4,
                     static_cast<int>(inner.h * view_.scale)};
  SDL_Rect both;
  SDL_IntersectRect(&clip, &fieldClip, &both);
  SDL_RenderSetClipRect(renderer_, &both);
  // The typed text is shown as typed: tags in it are not interpreted.
  auto plainRun = [&](const std::string& text, float x, Color c, bool italic) {
    TextStyle s;
    s.italic = italic;
    Vec2 m = measure(text, s, size);
    float y = inner.y + (inner.h - m.y) / 2;
    int px = std::max(1, static_cast<int>(std::lround(size * view_.scale)));
    if (Cached* tex = text.empty() ? nullptr : textTexture(text, px, false, italic); tex && tex->texture) {
      Vec2 p = view_.toWindow({x, y});
      SDL_FRect dst{p.x, p.y, static_cast<float>(tex->w), static_cast<float>(tex->h)};
      SDL_SetTextureColorMod(tex->texture, byte(c.r), byte(c.g), byte(c.b));
      SDL_SetTextureAlphaMod(tex->texture, byte(c.a));
      SDL_RenderCopyF(renderer_, tex->texture, nullptr, &dst);
    }
    if (!text.empty()) list_.add(DrawItem::of("Text", o.path(), text, {x, y, m.x, m.y}, c));
    return Rect{x, y, m.x, m.y};
  };
  // Long texts scroll so that the end (where the caret is) stays in view.
  std::string composing = f.focused() ? composition_ : std::string();
  float width = measure(f.text + composing, {}, size).x;
  float x = inner.x - std::max(0.0f, width - inner.w + 8);
  float caretX = x;
  float lineH = measure("", {}, size).y;
  if (f.text.empty() && composing.empty()) {
    if (!f.placeholder.empty() && !f.focused()) plainRun(f.placeholder, inner.x, mul(kPlaceholder, t), true);
  } else {
    Rect typed = plainRun(f.text, x, mul({1, 1, 1, 1}, t), false);
    caretX = x + typed.w;
    if (!composing.empty()) {
      Rect pre = plainRun(composing, caretX, mul({1, 0.9f, 0.6f, 1}, t), false);
      fill({pre.x, pre.y + pre.h - 3, pre.w, 2}, mul({1, 0.9f, 0.6f, 1}, t));
      caretX += pre.w;
    }
  }
  if (f.focused() && f.interactable) {
    // The caret blinks twice a second on the game's clock.
    bool on = !engine_ || std::fmod(engine_->clock().time(), 1.0) < 0.5;
    Rect caret{caretX + 1, inner.y + (inner.h - lineH) / 2, 3, lineH};
    if (on) fill(caret, {1, 1, 1, 1});
    list_.add(DrawItem::of("Caret", o.path(), on ? "on" : "off", caret, {1, 1, 1, 1}));
  }
  SDL_RenderSetClipRect(renderer_, &clip);
}

void SdlRenderer::drawToggle(const GameObject& o, const Toggle& tg) {
  Rect r = o.transform.rect;
  if (r.empty()) return;
  Color t = tintFor(o);
  float side = std::min(r.h, 48.0f);
  Rect box{r.x, r.y + (r.h - side) / 2, side, side};
  fill(box, mul(kPanel, t));
  outline(box, mul(kEdge, t), 3);
  list_.add(DrawItem::of("Fill", o.path(), {}, box, mul(kPanel, t)));
  if (tg.isOn) {
    Rect mark{box.x + side * 0.22f, box.y + side * 0.22f, side * 0.56f, side * 0.56f};
    fill(mark, mul(kAccent, t));
    list_.add(DrawItem::of("Check", o.path(), "on", mark, mul(kAccent, t)));
  }
}

void SdlRenderer::drawSlider(const GameObject& o, const Slider& s) {
  Rect r = o.transform.rect;
  if (r.empty()) return;
  Color t = tintFor(o);
  float n = std::clamp(s.normalized(), 0.0f, 1.0f);
  float trackH = std::max(6.0f, r.h * 0.2f);
  Rect track{r.x, r.y + (r.h - trackH) / 2, r.w, trackH};
  fill(track, mul({0.25f, 0.25f, 0.28f, 1}, t));
  Rect filled{track.x, track.y, track.w * n, track.h};
  fill(filled, mul(kAccent, t));
  list_.add(DrawItem::of("SliderFill", o.path(), {}, filled, mul(kAccent, t)));
  float side = std::min(r.h, 44.0f);
  Rect handle{r.x + r.w * n - side / 2, r.y + (r.h - side) / 2, side, side};
  fill(handle, mul({0.92f, 0.92f, 0.92f, 1}, t));
  list_.add(DrawItem::of("SliderHandle", o.path(), {}, handle, mul({0.92f, 0.92f, 0.92f, 1}, t)));
}

void SdlRenderer::drawSay(const GameObject& o, const SayDialog& d) {
  if (!d.showing()) return;
  Rect r = o.transform.rect.empty() ? Rect{20, 900, 680, 320} : o.transform.rect;
  fill(r, {0, 0, 0, 0.82f});
  outline(r, kAccent, 3);
  DrawItem box = DrawItem::of("SayBox", o.path(), d.line(), r, {0, 0, 0, 0.82f});
  list_.add(std::move(box));
  float top = r.y + 20;
  if (!d.character().empty()) {
    drawText(o, "<b>" + d.character() + "</b>", {r.x + 28, top, r.w - 56, 44}, 32, {0.9f, 0.3f, 0.3f, 1}, "left",
             false, false);
    top += 52;
  }
  drawText(o, d.line(), {r.x + 28, top, r.w - 56, r.y + r.h - top - 40}, kSayFontSize, {1, 1, 1, 1}, "left", true,
           false);
  // The "go on" mark blinks in the lower right corner.
  if (!engine_ || std::fmod(engine_->clock().time(), 1.0) < 0.6) {
    float x = r.x + r.w - 44, y = r.y + r.h - 36;
    triangle({x, y}, {x + 24, y}, {x + 12, y + 16}, {1, 1, 1, 0.9f});
  }
}

void SdlRenderer::drawMenu(const GameObject& o, const MenuDialog& m) {
  if (!m.showing() || m.choices().empty()) return;
  Rect r = o.transform.rect.empty() ? Rect{60, 500, 600, 400} : o.transform.rect;
  const float gap = 16;
  int n = static_cast<int>(m.choices().size());
  float h = std::min(100.0f, (r.h - gap * (n - 1)) / n);
  for (int i = 0; i < n; ++i) {
    Rect c{r.x, r.y + i * (h + gap), r.w, h};
    Color bg{0.16f, 0.05f, 0.05f, 1};
    fill(c, bg);
    outline(c, kEdge);
    DrawItem item = DrawItem::of("MenuChoice", o.path(), m.choices()[i], c, bg);
    item.index = i;
    list_.add(std::move(item));
    drawText(o, m.choices()[i], c, 36, {1, 1, 1, 1}, "center", true, true);
  }
}

void SdlRenderer::drawLabel(const std::string& text, float x, float y, int pixels, Color color) {
  if (text.empty()) return;
  Cached* tex = textTexture(text, pixels, false, false);
  if (!tex || !tex->texture) return;
  SDL_FRect dst{x, y, static_cast<float>(tex->w), static_cast<float>(tex->h)};
  SDL_SetTextureColorMod(tex->texture, byte(color.r), byte(color.g), byte(color.b));
  SDL_SetTextureAlphaMod(tex->texture, byte(color.a));
  SDL_RenderCopyF(renderer_, tex->texture, nullptr, &dst);
}

}  // namespace horror
