/*
 * Draws one frame of a scene through the GL device and records what it drew in a draw list. draw()
 * sets the state the other methods share (view, clip, placing, tag plane), then runs the camera
 * picture, the world, the object tree and the overlay in that order, each painted over the last. A
 * control's corners pass through its placing, then the tag plane if one is set, then the view into
 * window pixels; pictures, fills and text all do so in blit(). Textures stay cached between
 * frames, and text entries are dropped once unused for a while.
 */
#include "platform/backends/sdl/SdlRenderer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/components/Camera.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/services/Log.h"
#include "platform/services/Texture.h"
#include "platform/components/flowchart/MenuDialog.h"
#include "platform/components/flowchart/SayDialog.h"
#include "platform/backends/sdl/ControlLooks.h"
#include "platform/backends/sdl/FontSet.h"
#include "platform/components/ui/Button.h"
#include "platform/components/ui/Image.h"
#include "platform/components/ui/InputField.h"
#include "platform/components/ui/Slider.h"
#include "platform/components/ui/Text.h"
#include "platform/components/ui/Toggle.h"
#include "platform/render/Primitives.h"

namespace horror {

using namespace looks;

SdlRenderer::SdlRenderer(GlesDevice& device, FontSet& fonts) : gl_(device), fonts_(fonts), camera_(device) {
  // A grey and magenta checkerboard: what a picture or mesh that is not there looks like.
  const int n = 8;
  // Starting from 255 leaves alpha opaque, as the loop writes only red, green and blue.
  std::vector<std::uint8_t> px(n * n * 4, 255);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Cells are 2 by 2 texels: x 2, y 0 gives 1 + 0, which is odd and so magenta, while x 2, y 2
      // gives 2 and is grey.
      bool odd = ((x / 2) + (y / 2)) % 2 != 0;
      std::uint8_t* p = &px[(y * n + x) * 4];
      p[0] = odd ? 255 : 90, p[1] = odd ? 0 : 90, p[2] = odd ? 220 : 90;
    }
  placeholder_ = gl_.createTexture(px.data(), n, n, false);
}

// The caches own their textures and the camera layer frees its own, so the device must outlive the
// renderer.
SdlRenderer::~SdlRenderer() {
  for (auto& [k, c] : text_) gl_.destroyTexture(c.texture);
  for (auto& [k, t] : pictures_) gl_.destroyTexture(t);
  for (auto& [k, t] : downloads_) gl_.destroyTexture(t.second);
  gl_.destroyTexture(placeholder_);
}

// Shifts the point to be relative to the authored centre, scales it, turns it and moves it to the
// drawn centre. At a quarter turn (cos 0, sin 1) a point 10 to the right of the centre lands 10
// above it.
Vec2 SdlRenderer::Placing::operator()(Vec2 p) const {
  float dx = (p.x - from.x) * scale.x, dy = (p.y - from.y) * scale.y;
  // Counter-clockwise on a y-down canvas.
  return {to.x + dx * cos + dy * sin, to.y - dx * sin + dy * cos};
}

// The upright box around the four moved corners: a 100 by 20 control turned a quarter gives 20 by
// 100. Without a placing the rectangle comes back exactly, free of rounding.
Rect SdlRenderer::Placing::bounds(Rect r) const {
  if (identity()) return r;
  Vec2 c[4] = {(*this)({r.x, r.y}), (*this)({r.x + r.w, r.y}), (*this)({r.x + r.w, r.y + r.h}),
               (*this)({r.x, r.y + r.h})};
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (auto& p : c) x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  return {x0, y0, x1 - x0, y1 - y0};
}

void SdlRenderer::draw(Engine& engine, const CanvasView& view, const Overlay* overlay) {
  engine_ = &engine;
  view_ = view;
  ++frame_;
  // Pointers that the list handed out for the last frame end here.
  list_.clear();
  placing_ = {};
  PixelRect canvas = view.canvasPixels();
  clip_ = canvas;
  gl_.scissor(canvas);
  onTag_.reset();
  // Must come before the world and the walk: both ask the camera layer whether its picture is
  // shown, and tag planes are worked out from where it was placed.
  camera_.begin(engine, view);
  drawWorld(engine);
  for (auto* root : engine.roots()) walk(*root);
  // The last control walked leaves its placing behind, which would move the overlay.
  placing_ = {};
  if (overlay) {
    Rect all{0, 0, kCanvasWidth, kCanvasHeight};
    // A film is shown on black, the whole screen's.
    gl_.scissor(view.areaPixels());
    fill(view.toAreaEdges(all), {0, 0, 0, 1});
    gl_.scissor(canvas);
    Rect shown = all;
    if (GlTexture* t = overlay->picture.empty() ? nullptr : pictureTexture(overlay->picture); t && *t) {
      // The smaller of the two scales shows the whole picture: one wider in shape than the canvas
      // fills its width and leaves black above and below. If the picture cannot be loaded the
      // screen stays black and the item covers the canvas.
      float s = std::min(kCanvasWidth / static_cast<float>(t->width), kCanvasHeight / static_cast<float>(t->height));
      shown = {(kCanvasWidth - t->width * s) / 2, (kCanvasHeight - t->height * s) / 2, t->width * s, t->height * s};
      blit(*t, shown, {0, 0, 1, 1}, {1, 1, 1, 1});
    }
    list_.add(DrawItem::of("Video", {}, overlay->label, shown, {1, 1, 1, 1}));
  }
  gl_.scissor(std::nullopt);
  clip_.reset();
  // Last, because controls hold pointers into the text cache while they draw.
  evict();
}

// Relies on draw() having set the clip and reset the placing; the camera picture is placed in
// plain canvas units.
void SdlRenderer::drawWorld(Engine& engine) {
  WorldFrame f = WorldFrame::of(engine);
  gl_.clearColor(f.background);  // inside the canvas's scissor
  if (camera_.shown()) {
    // Behind everything else: the world and the controls are laid over what the camera
    // sees, which fills the bands beyond the canvas too.
    if (view_.beyondCanvas()) gl_.scissor(view_.areaPixels());
    blit(camera_.texture(), camera_.placed(), {0, 0, 1, 1}, {1, 1, 1, 1});
    gl_.scissor(clip_);
    list_.add(DrawItem::of("Camera", {}, {}, camera_.placed(), {1, 1, 1, 1}));
  }
  // Without a scene camera only the background, or the phone camera's picture, is drawn.
  if (!f.camera) return;
  // A scene without lights shows its colours as they are; with lights, a dim
  // ambient and each light's reach (the bulb of the escape room).
  std::vector<PointLight> lights;
  // A light of zero intensity is left out here but still counts for the lit flag passed to
  // beginWorld below. A scene whose lights are all off is therefore drawn in dim ambient, not in
  // full colour. A white light of intensity 0.4 arrives as 0.4 * 2.5 = 1.
  for (auto& l : f.lights)
    if (l.intensity > 0)
      lights.push_back({l.position, {l.color.r * l.intensity * kLightGain, l.color.g * l.intensity * kLightGain,
                                     l.color.b * l.intensity * kLightGain, 1},
                        l.range});
  // A perspective world (the escape room) goes on beyond the canvas to the area's edges,
  // as seen by the same camera: the projection is carried from the canvas's viewport to
  // the area's, so nothing moves inside the canvas. An orthographic 2D world keeps to
  // the canvas (its sprites wait off the canvas before they come in).
  PixelRect viewport = *clip_;
  Mat4 viewProjection = f.viewProjection;
  if (!f.camera->orthographic && view_.beyondCanvas()) {
    // The area matrix goes on the left, since it acts on clip coordinates that the camera's
    // projection has already produced.
    viewProjection = view_.canvasToArea() * viewProjection;
    viewport = view_.areaPixels();
    gl_.scissor(viewport);
  }
  gl_.beginWorld(viewport, viewProjection, !f.lights.empty(), kAmbient, lights);
  const MeshData* cube = primitiveMesh("cube");
  const MeshData* quad = primitiveMesh("quad");
  // Nearest first: the depth test then skips what they hide (cheap on a software rasteriser).
  Vec3 eye = f.eye;
  // Distance is taken to each model's origin, squared because only the order matters; meshes at
  // equal distance keep the order they came in.
  std::stable_sort(f.meshes.begin(), f.meshes.end(), [&](const MeshDraw& a, const MeshDraw& b) {
    auto dist = [&](const MeshDraw& m) {
      Vec3 d = Vec3{m.model.at(0, 3), m.model.at(1, 3), m.model.at(2, 3)} - eye;
      return d.sqrMagnitude();
    };
    return dist(a) < dist(b);
  });
  for (auto& m : f.meshes) {
    const GlTexture* main = nullptr;
    const GlTexture* emission = nullptr;
    // A mesh without data becomes a cube in plain white with the checkerboard on it, so the
    // object's own colour does not tint the placeholder.
    if (!m.data) {
      missing(*m.object, "mesh \"" + m.mesh + "\"");
      main = &placeholder_;
    } else {
      if (m.mainTexture) main = assetTexture(*m.mainTexture, *m.object);
      if (m.emission) emission = assetTexture(*m.emission, *m.object);
    }
    gl_.drawMesh(m.data ? *m.data : *cube, m.model, m.normal, m.data ? m.color : Color{1, 1, 1, 1}, main, emission,
                 true, true, m.glow);
    if (!m.screen.empty()) list_.add(DrawItem::of("Mesh", m.object->path(), m.mesh, m.screen, m.color));
  }
  // Sprites follow the meshes in the order the frame lists them. One without a sprite asset is a
  // plain coloured quad.
  for (auto& s : f.sprites) {
    const GlTexture* tex = s.sprite ? assetTexture(*s.sprite, *s.object) : nullptr;
    gl_.drawMesh(*quad, s.model, Mat4{}, s.color, tex, nullptr, false, false);
    if (!s.screen.empty())
      list_.add(DrawItem::of("Sprite", s.object->path(), s.sprite ? s.sprite->path : std::string(), s.screen, s.color));
  }
  for (auto& p : f.particles) {
    // The box below starts from the first position, so an entry must hold at least one particle.
    gl_.drawParticles(p.positions, p.radius, p.color);
    // The particles lie in their spawner's plane: the box around them stands for them all.
    Vec3 lo = p.positions.front(), hi = lo;
    for (Vec3 c : p.positions)
      lo = {std::min(lo.x, c.x), std::min(lo.y, c.y), lo.z}, hi = {std::max(hi.x, c.x), std::max(hi.y, c.y), hi.z};
    const Vec3 box[4] = {lo, {hi.x, lo.y, lo.z}, hi, {lo.x, hi.y, lo.z}};
    // The box spans the particles' centres, without their radius. Nothing is recorded when it has
    // no bounds on the canvas.
    if (auto r = f.camera->canvasBounds(box))
      list_.add(DrawItem::of("Particles", p.object->path(), std::to_string(p.positions.size()), *r, p.color));
  }
  gl_.endWorld();
  // Undoes the wider scissor of a perspective world, so that the controls are clipped to the
  // canvas again.
  gl_.scissor(clip_);
}

// True for a control that covers the whole canvas, is drawn exactly where it was authored and is
// not on a tag. One that stops a unit short of an edge stays inside the canvas.
bool SdlRenderer::extendsBeyond(Rect r) const {
  if (onTag_ || !placing_.identity() || !clip_) return false;
  return r.x <= 0 && r.y <= 0 && r.x + r.w >= kCanvasWidth && r.y + r.h >= kCanvasHeight && view_.beyondCanvas();
}

// Goes depth first, an object before its children, so children paint over their parent. An
// inactive object ends its whole branch.
void SdlRenderer::walk(const GameObject& o) {
  if (!o.activeInHierarchy()) return;
  // The target object's own components are not drawn, only its children. The plane and clip are
  // put back afterwards, or the siblings that follow would land on the tag as well.
  if (auto plane = camera_.tagPlane(o)) {
    // What stands on the tag goes wherever the camera shows it, a band beyond the canvas too.
    auto outer = onTag_;
    auto outerClip = clip_;
    onTag_ = plane;
    clip_ = view_.areaPixels();
    gl_.scissor(clip_);
    for (auto& ch : o.children()) walk(*ch);
    onTag_ = outer;
    clip_ = outerClip;
    gl_.scissor(clip_);
    return;
  }
  const Image* image = o.getComponent<Image>();
  placing_ = {};
  // Maps the authored rectangle onto the drawn one about their centres: 100 wide drawn at 120
  // gives a scale of 1.2. An object with an empty rectangle keeps the plain placing set above.
  if (!o.transform.rect.empty()) {
    ControlPlacement p = placeControl(o, o.transform.rect);
    Rect r = o.transform.rect;
    placing_.from = {r.x + r.w / 2, r.y + r.h / 2};
    placing_.to = p.centre;
    placing_.scale = {r.w > 0 ? p.size.x / r.w : 1, r.h > 0 ? p.size.y / r.h : 1};
    placing_.cos = std::cos(p.angle), placing_.sin = std::sin(p.angle);
    if (p.angle == 0) placing_.cos = 1, placing_.sin = 0;
  }
  for (auto& c : o.components()) {
    // Hiding affects only the object's own components; its children are still walked below.
    if (!c->isLive() || camera_.hides(o)) continue;
    Component* comp = c.get();
    if (auto* img = dynamic_cast<Image*>(comp)) {
      drawImage(o, *img);
    } else if (auto* t = dynamic_cast<Text*>(comp)) {
      // Fitting uses the authored rectangle; the placing scales the finished text along with the
      // control.
      int size = t->bestFit ? fittedFontSize(t->text, o.transform.rect, t->fontSize, t->minFontSize) : t->fontSize;
      drawText(o, t->text, o.transform.rect, size, mul(t->color, tintFor(o)), t->alignment, true, true,
               t->richText);
    } else if (dynamic_cast<Button*>(comp)) {
      // A live image on the same object is already the button's look.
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

// Climbs from the object to the root and stops at the first disabled or pressed control, so the
// nearest one decides. On a single object disabled wins over pressed, and if it has several live
// control types the last one checked counts.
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

// Order is top left, top right, bottom right, bottom left; blit() pairs its texture coordinates
// with the corners by that order.
std::array<Vec2, 4> SdlRenderer::canvasCorners(Rect r) const {
  std::array<Vec2, 4> q = {placing_({r.x, r.y}), placing_({r.x + r.w, r.y}), placing_({r.x + r.w, r.y + r.h}),
                           placing_({r.x, r.y + r.h})};
  if (onTag_)
    for (auto& p : q) p = onTag_->apply(p);
  return q;
}

void SdlRenderer::blit(const GlTexture& t, Rect r, Rect src, Color c) {
  std::array<Vec2, 4> q = canvasCorners(r);
  Vec2 corners[4] = {view_.toWindow(q[0]), view_.toWindow(q[1]), view_.toWindow(q[2]), view_.toWindow(q[3])};
  Vec2 uv[4] = {{src.x, src.y}, {src.x + src.w, src.y}, {src.x + src.w, src.y + src.h}, {src.x, src.y + src.h}};
  float weights[4] = {1, 1, 1, 1};
  // On a tag the texture has to shrink with distance, so each corner gets the weight 1/w, for
  // example 0.5 where w is 2. The homography takes points before projection, hence the corners are
  // worked out again without it.
  if (onTag_) {
    Vec2 rest[4] = {placing_({r.x, r.y}), placing_({r.x + r.w, r.y}), placing_({r.x + r.w, r.y + r.h}),
                    placing_({r.x, r.y + r.h})};
    for (int i = 0; i < 4; ++i) {
      double w = onTag_->w(rest[i]);
      if (w <= 0) return;  // behind the camera: a tag seen edge-on
      weights[i] = static_cast<float>(1 / w);
    }
  }
  // An empty texture is passed as null, which draws the plain colour; fill() depends on this.
  gl_.quad(corners, uv, t ? &t : nullptr, c, onTag_ ? weights : nullptr);
}

void SdlRenderer::fill(Rect r, Color c) { blit(GlTexture{}, r, {0, 0, 1, 1}, c); }

// The four bars lie inside the rectangle, so the border never makes the control larger.
void SdlRenderer::outline(Rect r, Color c, float width) {
  fill({r.x, r.y, r.w, width}, c);
  fill({r.x, r.y + r.h - width, r.w, width}, c);
  fill({r.x, r.y, width, r.h}, c);
  fill({r.x + r.w - width, r.y, width, r.h}, c);
}

// Needs no corner weights, unlike blit(), as a single flat colour has nothing to distort.
void SdlRenderer::triangle(Vec2 a, Vec2 b, Vec2 c, Color color) {
  auto at = [&](Vec2 p) { return view_.toWindow(onTag_ ? onTag_->apply(placing_(p)) : placing_(p)); };
  gl_.triangle(at(a), at(b), at(c), color);
}

// Returns an empty texture for a null surface or a failed conversion. The caller still owns the
// surface it passed in; only the converted copy is freed here.
GlTexture SdlRenderer::fromSurface(SDL_Surface* s) {
  if (!s) return {};
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  if (!rgba) return {};
  std::vector<std::uint8_t> px(static_cast<std::size_t>(rgba->w) * rgba->h * 4);
  SDL_LockSurface(rgba);
  // Copied row by row because a surface's pitch may be longer than its pixels: 3 pixels take 12
  // bytes, yet the next row may start at 16.
  for (int y = 0; y < rgba->h; ++y)
    std::memcpy(&px[static_cast<std::size_t>(y) * rgba->w * 4], static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch,
                static_cast<std::size_t>(rgba->w) * 4);
  SDL_UnlockSurface(rgba);
  GlTexture t = gl_.createTexture(px.data(), rgba->w, rgba->h);
  SDL_FreeSurface(rgba);
  return t;
}

GlTexture* SdlRenderer::pictureTexture(const std::string& file) {
  if (auto it = pictures_.find(file); it != pictures_.end()) return &it->second;
  SDL_Surface* s = IMG_Load(file.c_str());
  GlTexture t = fromSurface(s);
  if (s) SDL_FreeSurface(s);
  return &(pictures_[file] = t);  // a failure is remembered, so the file is tried once
}

void SdlRenderer::missing(const GameObject& o, const std::string& what) {
  // The key joins object and message, so each problem is logged once per object rather than every
  // frame.
  std::string key = o.path() + "|" + what;
  if (!reported_.insert(key).second) return;
  // The engine's log: one window serves the engines of successive restarts.
  if (engine_) engine_->log().write(o.path() + ": " + what + " does not exist; drawn as a placeholder");
}

// Never returns null: an unresolved path or a failed load gives the placeholder, and the callers
// can draw the result untested.
const GlTexture* SdlRenderer::assetTexture(const Asset& a, const GameObject& o) {
  GlTexture* t = a.resolved.empty() ? nullptr : pictureTexture(a.resolved.string());
  if (t && *t) return t;
  missing(o, "picture \"" + a.path + "\"");
  return &placeholder_;
}

// Keyed by address, with a weak pointer beside it to tell a new texture from a freed one that had
// the same address. Pixels changed later in the same object are not uploaded again. The pointer
// passed in must not be null.
GlTexture* SdlRenderer::downloadedTexture(const std::shared_ptr<Texture>& tex) {
  auto it = downloads_.find(tex.get());
  if (it != downloads_.end() && it->second.first.lock() == tex) return &it->second.second;
  if (it != downloads_.end()) {
    gl_.destroyTexture(it->second.second);
    downloads_.erase(it);
  }
  GlTexture t;
  // The buffer must hold 4 bytes a pixel, 64 for a 4 by 4 picture. Otherwise an empty texture is
  // stored, and drawImage falls back to the plain colour.
  if (tex->width > 0 && tex->height > 0 &&
      tex->rgba.size() >= static_cast<std::size_t>(tex->width) * tex->height * 4)
    t = gl_.createTexture(tex->rgba.data(), tex->width, tex->height);
  downloads_[tex.get()] = {tex, t};
  return &downloads_[tex.get()].second;
}

// Builds the record of something drawn, with its bounds after placing. On a tag the projected
// corners are added and the bounds are taken from them instead.
DrawItem SdlRenderer::item(std::string kind, const GameObject& o, std::string text, Rect r, Color c) const {
  DrawItem i = DrawItem::of(std::move(kind), o.path(), std::move(text), placing_.bounds(r), c);
  if (!placing_.identity()) i.angle = std::atan2(placing_.sin, placing_.cos);
  if (onTag_) {
    auto q = canvasCorners(r);
    i.quad.assign(q.begin(), q.end());
    float x0 = q[0].x, x1 = q[0].x, y0 = q[0].y, y1 = q[0].y;
    for (auto& p : q) x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    i.rect = {x0, y0, x1 - x0, y1 - y0};
  }
  return i;
}

void SdlRenderer::drawImage(const GameObject& o, const Image& img) {
  Rect r = o.transform.rect;
  if (r.empty()) return;
  Color c = mul(img.color, tintFor(o));
  float amount = std::clamp(img.fillAmount, 0.0f, 1.0f);
  const GlTexture* t = nullptr;
  // A downloaded texture goes before the sprite, even when its pixels prove unusable.
  if (img.texture()) {
    t = downloadedTexture(img.texture());
    if (!*t) t = nullptr;
  } else if (!img.sprite.empty()) {
    t = assetTexture(img.sprite, o);
  }
  // Filled horizontally from the left edge: the gauges of the game grow to the right.
  Rect shown{r.x, r.y, r.w * amount, r.h};
  if (amount >= 1 && extendsBeyond(r)) {
    // Beyond the canvas the texture's edge is repeated (its sampling clamps to the edge).
    Rect e = view_.toAreaEdges(r);
    gl_.scissor(view_.areaPixels());
    // The texture coordinates run past 0 to 1 by the same share as the rectangle: with r from 0 to
    // 1000 and e from -100 to 1100, u starts at -0.1 and spans 1.2.
    blit(t ? *t : GlTexture{}, e, {(e.x - r.x) / r.w, (e.y - r.y) / r.h, e.w / r.w, e.h / r.h}, c);
    gl_.scissor(clip_);
  } else if (amount > 0) {
    // The source is cut by the same share as the target, so a gauge at 0.25 shows the left quarter
    // of its picture instead of squeezing all of it.
    if (t) blit(*t, shown, {0, 0, amount, 1}, c);
    else fill(shown, c);
  }
  // Recorded even at a fill of 0, with zero width, and without the stretch into the bands.
  list_.add(item(t ? "Image" : "Fill", o, img.source(), shown, c));
}

SdlRenderer::Cached* SdlRenderer::textTexture(const std::string& text, int pixels, bool bold, bool italic) {
  // The text comes last, behind a size and two flag characters, so no two styles share a key: bold
  // "Hi" at 24 pixels is "24b-Hi".
  std::string key = std::to_string(pixels) + (bold ? "b" : "-") + (italic ? "i" : "-") + text;
  auto it = text_.find(key);
  if (it != text_.end()) {
    it->second.used = frame_;
    return &it->second;
  }
  TTF_Font* font = fonts_.get(pixels, bold, italic);
  if (!font) return nullptr;
  // Rendered in white, so one cached texture serves every colour through the tint in blit().
  SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
  Cached c;
  if (s) {
    c.texture = fromSurface(s);
    c.w = s->w, c.h = s->h;
    SDL_FreeSurface(s);
  }
  c.used = frame_;
  // A failed rendering is stored too, as an empty texture, and is not tried again while the entry
  // lives.
  return &(text_[key] = c);
}

void SdlRenderer::evict() {
  // Texts change every frame in places (counters); drop what was not drawn lately.
  if (text_.size() < 512) return;
  for (auto it = text_.begin(); it != text_.end();) {
    // With 512 entries or more, a text last used in frame 100 goes in frame 161.
    if (frame_ - it->second.used > 60) {
      gl_.destroyTexture(it->second.texture);
      it = text_.erase(it);
    } else {
      ++it;
    }
  }
}

// Measures with the font at its real window size and divides back into canvas units, so line
// breaks agree with the glyphs as drawn. At scale 0.5 a size of 36 uses an 18 pixel font, and 90
// pixels of width count as 180 units.
Vec2 SdlRenderer::measure(const std::string& text, const TextStyle& style, int fontSize) {
  int size = style.size ? style.size : fontSize;
  int px = std::max(1, static_cast<int>(std::lround(size * view_.scale)));
  TTF_Font* font = fonts_.get(px, style.bold, style.italic);
  if (!font) return {0, static_cast<float>(size)};
  int w = 0, h = 0;
  if (!text.empty()) TTF_SizeUTF8(font, text.c_str(), &w, &h);
  return {w / view_.scale, TTF_FontLineSkip(font) / view_.scale};
}

// Shrinks by a tenth, rounded down, until the text fits: 36, 32, 28, 25 and so on. The minimum
// size is accepted even if the text is still too large, and no step goes below it.
int SdlRenderer::fittedFontSize(const std::string& rich, Rect box, int fontSize, int minFontSize) {
  auto spans = parseRichText(rich);
  int size = fontSize;
  for (; size > std::max(1, minFontSize); size = std::max(minFontSize, size * 9 / 10)) {
    auto lines = layoutRichText(spans, box.w, size,
                                [&](const std::string& t, const TextStyle& s) { return measure(t, s, size); });
    float total = 0, widest = 0;
    for (auto& l : lines) total += l.height, widest = std::max(widest, l.width);
    // Nothing below the box (a word too wide for a line is broken onto the next one).
    if ((total <= box.h && widest <= box.w) || size == minFontSize) break;
  }
  return size;
}

// Lays the text out in lines and runs, then draws and records each run by itself, as size, weight
// and colour can change within a line.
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
  // Anything but "center" or "right" means left. In a box of 200 a line of 120 is moved by 40 when
  // centred and by 80 when right; a line wider than the box starts at its left edge.
  float align = alignment == "center" ? 0.5f : alignment == "right" ? 1.0f : 0.0f;
  for (auto& line : lines) {
    float x0 = box.x + std::max(0.0f, box.w - line.width) * align;
    for (auto& run : line.runs) {
      int size = run.style.size ? run.style.size : fontSize;
      int px = std::max(1, static_cast<int>(std::lround(size * view_.scale)));
      // A run's own colour replaces the base colour but is still multiplied by its alpha, so
      // coloured words fade with the rest.
      Color c = run.style.hasColor ? Color{run.style.color.r, run.style.color.g, run.style.color.b,
                                           run.style.color.a * base.a}
                                   : base;
      Cached* tex = textTexture(run.text, px, run.style.bold, run.style.italic);
      Rect r{x0 + run.x, y + (line.height - (tex ? tex->h / view_.scale : 0)), run.width,
             tex ? tex->h / view_.scale : line.height};
      // Drawn at the texture's own size, not the layout's width, so the glyphs are not stretched;
      // the run is recorded even when it has no texture.
      if (tex && tex->texture)
        blit(tex->texture, {r.x, r.y, tex->w / view_.scale, tex->h / view_.scale}, {0, 0, 1, 1}, c);
      DrawItem drawn = item("Text", o, run.text, r, c);
      drawn.bold = run.style.bold;
      list_.add(std::move(drawn));
    }
    y += line.height;
  }
}

}  // namespace horror
