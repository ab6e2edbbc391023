// The UI controls and the story's dialogs as the renderer draws them (the rest of
// SdlRenderer is in SdlRenderer.cpp).
#include "platform/backends/sdl/SdlRenderer.h"

#include <algorithm>
#include <cmath>

#include "platform/backends/sdl/ControlLooks.h"
#include "platform/backends/sdl/FontSet.h"
#include "platform/components/flowchart/MenuDialog.h"
#include "platform/components/flowchart/SayDialog.h"
#include "platform/components/ui/Image.h"
#include "platform/components/ui/InputField.h"
#include "platform/components/ui/Slider.h"
#include "platform/components/ui/Toggle.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

namespace horror {

using namespace looks;

// Paints a plain dark red box with an edge. The Fill entry carries the tinted colour, so the draw
// list tells the colour that was painted.
void SdlRenderer::drawButtonFallback(const GameObject& o) {
  Rect r = o.transform.rect;
  if (r.empty()) return;
  Color t = tintFor(o);
  fill(r, mul({0.22f, 0.08f, 0.08f, 1}, t));
  outline(r, mul(kEdge, t));
  list_.add(item("Fill", o, {}, r, mul({0.22f, 0.08f, 0.08f, 1}, t)));
}

// Draws the background, then the text inside a scissor cut to the field, then the caret. The
// scissor is set back at the end, so an early return added after it is set would leave later
// drawing cut to this field.
void SdlRenderer::drawInput(const GameObject& o, const InputField& f) {
  Rect r = o.transform.rect;
  if (r.empty()) return;
  Color t = tintFor(o);
  // An Image component on the same object stands in for the plain panel and its edge.
  if (!o.getComponent<Image>()) {
    fill(r, mul(kPanel, t));
    outline(r, mul(f.focused() ? kAccent : kEdge, t));
  }
  float pad = 16;
  Rect inner{r.x + pad, r.y, r.w - 2 * pad, r.h};
  // The font shrinks with low fields: a height of 40 gives at most 24.
  int size = std::min(kInputFontSize, static_cast<int>(r.h * 0.6f));
  std::optional<PixelRect> clip = clip_;
  Vec2 a = view_.toWindow(placing_({inner.x, inner.y}));
  PixelRect both{static_cast<int>(a.x), static_cast<int>(a.y), static_cast<int>(inner.w * view_.scale) + 4,
                 static_cast<int>(inner.h * view_.scale)};
  if (clip) {
    // The right and bottom edges are taken before x and y move, because the width counts from the
    // old x. With x 10, width 100 and a clip from 50 to 80, the result is x 50, width 30.
    // Rectangles that do not meet give 0, not a negative size.
    int x1 = std::min(both.x + both.w, clip->x + clip->w), y1 = std::min(both.y + both.h, clip->y + clip->h);
    both.x = std::max(both.x, clip->x), both.y = std::max(both.y, clip->y);
    both.w = std::max(0, x1 - both.x), both.h = std::max(0, y1 - both.y);
  }
  gl_.scissor(both);
  // The typed text is shown as typed: tags in it are not interpreted.
  auto plainRun = [&](const std::string& text, float x, Color c, bool italic) {
    TextStyle s;
    s.italic = italic;
    Vec2 m = measure(text, s, size);
    float y = inner.y + (inner.h - m.y) / 2;
    // The glyphs are made at window pixels and scaled back to canvas units when drawn, so they
    // stay sharp at each view scale; the layout uses the size measured in canvas pixels.
    int px = std::max(1, static_cast<int>(std::lround(size * view_.scale)));
    if (Cached* tex = text.empty() ? nullptr : textTexture(text, px, false, italic); tex && tex->texture)
      blit(tex->texture, {x, y, tex->w / view_.scale, tex->h / view_.scale}, {0, 0, 1, 1}, c);
    if (!text.empty()) list_.add(item("Text", o, text, {x, y, m.x, m.y}, c));
    return Rect{x, y, m.x, m.y};
  };
  // Long texts scroll so that the end (where the caret is) stays in view.
  std::string composing = f.focused() ? f.shown(composition_) : std::string();
  const std::string typedText = f.shown(f.text);
  float width = measure(typedText + composing, {}, size).x;
  // A text 500 wide in a field 400 wide moves left by 108, so it ends 8 before the right edge and
  // leaves room for the caret. Short texts do not move.
  float x = inner.x - std::max(0.0f, width - inner.w + 8);
  float caretX = x;
  float lineH = measure("", {}, size).y;
  // A focused empty field shows just the caret; the placeholder returns when the focus goes.
  if (f.text.empty() && composing.empty()) {
    if (!f.placeholder.empty() && !f.focused()) plainRun(f.placeholder, inner.x, mul(kPlaceholder, t), true);
  } else {
    Rect typed = plainRun(typedText, x, mul({1, 1, 1, 1}, t), false);
    caretX = x + typed.w;
    // The composed text follows the typed text without being part of f.text, and the caret stands
    // after both.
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
    // The entry is added in both halves of the blink, so the draw list tells of the caret even
    // while it is not painted.
    list_.add(item("Caret", o, on ? "on" : "off", caret, {1, 1, 1, 1}));
  }
  gl_.scissor(clip);
}

void SdlRenderer::drawToggle(const GameObject& o, const Toggle& tg) {
  Rect r = o.transform.rect;
  if (r.empty()) return;
  Color t = tintFor(o);
  float side = std::min(r.h, 48.0f);
  Rect box{r.x, r.y + (r.h - side) / 2, side, side};
  fill(box, mul(kPanel, t));
  outline(box, mul(kEdge, t), 3);
  list_.add(item("Fill", o, {}, box, mul(kPanel, t)));
  if (tg.isOn) {
    Rect mark{box.x + side * 0.22f, box.y + side * 0.22f, side * 0.56f, side * 0.56f};
    fill(mark, mul(kAccent, t));
    list_.add(item("Check", o, "on", mark, mul(kAccent, t)));
  }
}

void SdlRenderer::drawSlider(const GameObject& o, const Slider& s) {
  Rect r = o.transform.rect;
  if (r.empty()) return;
  Color t = tintFor(o);
  // Clamping keeps the filled part and the handle's centre on the track whatever normalized()
  // returns.
  float n = std::clamp(s.normalized(), 0.0f, 1.0f);
  float trackH = std::max(6.0f, r.h * 0.2f);
  Rect track{r.x, r.y + (r.h - trackH) / 2, r.w, trackH};
  fill(track, mul({0.25f, 0.25f, 0.28f, 1}, t));
  Rect filled{track.x, track.y, track.w * n, track.h};
  fill(filled, mul(kAccent, t));
  list_.add(item("SliderFill", o, {}, filled, mul(kAccent, t)));
  float side = std::min(r.h, 44.0f);
  // The handle is centred on the value, so at either end half of it stands out beyond the track.
  Rect handle{r.x + r.w * n - side / 2, r.y + (r.h - side) / 2, side, side};
  fill(handle, mul({0.92f, 0.92f, 0.92f, 1}, t));
  // SdlWindow::press() finds sliders through these entries; without one the slider could not be
  // dragged.
  list_.add(item("SliderHandle", o, {}, handle, mul({0.92f, 0.92f, 0.92f, 1}, t)));
}

void SdlRenderer::drawSay(const GameObject& o, const SayDialog& d) {
  if (!d.showing()) return;
  // An object without a rectangle of its own gets a default box.
  Rect r = o.transform.rect.empty() ? Rect{20, 900, 680, 320} : o.transform.rect;
  fill(r, {0, 0, 0, 0.82f});
  outline(r, kAccent, 3);
  DrawItem box = item("SayBox", o, d.line(), r, {0, 0, 0, 0.82f});
  list_.add(std::move(box));
  float top = r.y + 20;
  if (!d.character().empty()) {
    drawText(o, "<b>" + d.character() + "</b>", {r.x + 28, top, r.w - 56, 44}, 32, {0.9f, 0.3f, 0.3f, 1}, "left",
             false, false);
    // The name's row takes 52 from the line's box. In the default box the text is 260 high without
    // a name (1220 - 920 - 40) and 208 with one.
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
  // The choices share the height left by the gaps, up to 100 each. In the default 400, three
  // choices would get 122 and are held to 100; five get 67.2.
  float h = std::min(100.0f, (r.h - gap * (n - 1)) / n);
  for (int i = 0; i < n; ++i) {
    Rect c{r.x, r.y + i * (h + gap), r.w, h};
    Color bg{0.16f, 0.05f, 0.05f, 1};
    fill(c, bg);
    outline(c, kEdge);
    DrawItem choice = item("MenuChoice", o, m.choices()[i], c, bg);
    // The index and the object's path are what SdlWindow uses to match a press and its release to
    // a choice.
    choice.index = i;
    list_.add(std::move(choice));
    drawText(o, m.choices()[i], c, 36, {1, 1, 1, 1}, "center", true, true);
  }
}

// The corners go straight to the device, past the view and the placing, and nothing enters the
// draw list, so labels cannot be hit as controls.
void SdlRenderer::drawLabel(const std::string& text, float x, float y, int pixels, Color color) {
  if (text.empty()) return;
  Cached* tex = textTexture(text, pixels, false, false);
  if (!tex || !tex->texture) return;
  float w = static_cast<float>(tex->w), h = static_cast<float>(tex->h);
  Vec2 corners[4] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
  Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  gl_.quad(corners, uv, &tex->texture, color);
}

}  // namespace horror
