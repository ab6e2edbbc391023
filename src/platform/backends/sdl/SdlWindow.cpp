/*
 * Runs the game in a desktop window: it turns SDL's events into the engine's touches, taps, keys
 * and text, draws each frame through OpenGL ES and saves pictures of it. open() makes the window,
 * the context, the renderer and the sound and video backends; attach() then hands them to an
 * engine. In a frame, sample() reads the events and render() draws, writes the waiting screenshots
 * and swaps. Both work through view_, which layout() refreshes first, so a pointer lands where
 * things are drawn. Presses are matched against the draw list of the last drawn picture.
 */
#include "platform/backends/sdl/SdlWindow.h"

#include <cstdlib>
#include <cstring>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

#include "platform/components/Camera.h"
#include "platform/core/GameObject.h"
#include "platform/services/Log.h"
#include "platform/components/flowchart/MenuDialog.h"
#include "platform/backends/sdl/SdlAudio.h"
#include "platform/backends/sdl/SdlVideo.h"
#include "platform/components/ui/InputField.h"
#include "platform/components/ui/Slider.h"

namespace horror {

namespace {

// A press that moves less than this (canvas pixels) before it lifts is a tap.
constexpr float kTapSlop = 24;

// Removes the last UTF-8 character, not just its last byte. Continuation bytes have the form
// 10xxxxxx, so for C3 A9 the loop drops A9, goes on, drops C3 and stops. An empty string stays
// empty.
void popCodePoint(std::string& s) {
  while (!s.empty()) {
    unsigned char c = static_cast<unsigned char>(s.back());
    s.pop_back();
    if ((c & 0xC0) != 0x80) break;
  }
}

// Calls fn for the live components of type T, walking the tree with its own stack. An inactive
// object is skipped with its whole subtree. fn must not add or remove objects or components, since
// the loops are still running over those lists.
template <class T, class F>
void forEachLive(Engine& engine, F&& fn) {
  std::vector<GameObject*> stack = engine.roots();
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    if (!o->activeInHierarchy()) continue;
    for (auto& c : o->components())
      if (auto* t = dynamic_cast<T*>(c.get()); t && t->isLive()) fn(*t);
    for (auto& ch : o->children()) stack.push_back(ch.get());
  }
}

}  // namespace

// Only keeps the options; open() makes the window, because it can report a failure.
SdlWindow::SdlWindow(SdlWindowOptions options) : options_(std::move(options)) {}

// The order matters. The context is made current so that the GL objects can be deleted, the
// renderer goes before the device it refers to, and the context goes before its window.
SdlWindow::~SdlWindow() {
  if (context_) SDL_GL_MakeCurrent(window_, context_);
  renderer_.reset();
  gl_.reset();
  audio_.reset();
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  // SDL's video stays up for the process: quitting it unloads the X library under
  // Mesa's GL, and the next window's display then fails to open ("x11 not available").
}

// Returns nullopt on success, else a text that names the step that failed.
std::optional<std::string> SdlWindow::open(Engine& engine) {
  if (window_) return std::nullopt;
  // Mesa's software rasteriser, whatever GPU the machine has (the same pixels everywhere).
  if (options_.software) setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return std::string("SDL video: ") + SDL_GetError();
  if (auto err = fonts_.open()) return err;
  screenW_ = engine.screenWidth(), screenH_ = engine.screenHeight();
  // The phone's shape, shrunk to fit the desktop's screen, the panel beside it.
  SDL_Rect usable{0, 0, screenW_ + kPanelWidth, screenH_};
  SDL_GetDisplayUsableBounds(0, &usable);
  int panel = options_.panel ? kPanelWidth : 0;
  // The window is never larger than the game's screen. For 720x1280 on a desktop with 1040 usable
  // pixels of height, the scale is 1000 / 1280 = 0.78 and the window's game part is 562x1000, if
  // the width allows it.
  float s = std::min({1.0f, static_cast<float>(usable.h - 40) / screenH_,
                      static_cast<float>(usable.w - panel) / screenW_});
  // Keeps a usable size even when the desktop reports very little or no room.
  s = std::max(s, 0.2f);
  // OpenGL ES 3.0, as WebGL 2 offers it in a browser, with a depth buffer for the 3D world.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                 (options_.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
  // SDL reads the GL attributes when it makes the window and the context, so they have to be set
  // before this call.
  window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             static_cast<int>(screenW_ * s) + panel, static_cast<int>(screenH_ * s), flags);
  if (!window_) return std::string("SDL window: ") + SDL_GetError();
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) return std::string("OpenGL ES 3.0 context: ") + SDL_GetError();
  SDL_GL_MakeCurrent(window_, context_);
  // The software rasteriser does not wait for the display's refresh; otherwise the swap does.
  SDL_GL_SetSwapInterval(options_.software ? 0 : 1);
  // The device needs a current context, and the renderer below needs a device that is already
  // initialised.
  gl_ = std::make_unique<GlesDevice>();
  if (auto err = gl_->init()) return "OpenGL ES: " + *err;
  // Text input runs only while a field has the keyboard (it brings up the input method).
  SDL_StopTextInput();
  renderer_ = std::make_unique<SdlRenderer>(*gl_, fonts_);
  audio_ = std::make_shared<SdlAudio>(engine.scenePaths(), &engine.log());
  // Without the audio option the backend still exists and attach() still gives it to the engine;
  // it is just not opened.
  if (options_.audio) audio_->open();
  video_ = std::make_shared<SdlVideo>(engine.scenePaths());
  return std::nullopt;
}

// Call it after open(), or there is no sound or video backend to hand over. The window must be
// owned by a shared_ptr, since shared_from_this() throws otherwise.
void SdlWindow::attach(Engine& engine) {
  engine_ = &engine;
  engine.addSystem(shared_from_this());
  engine.provide<ScreenCapture>(std::static_pointer_cast<ScreenCapture>(shared_from_this()));
  if (audio_) engine.setAudio(audio_);
  if (video_) engine.setVideo(video_);
  sensors_.configure(engine);
  // Touches, presses and pins from before do not carry over into this engine.
  fingers_.clear();
  presses_.clear();
  pins_.clear();
  mouseFinger_ = -1;
}

// Works out where the canvas lies in the window. It runs before events are read and before
// drawing, because the user can resize the window at any time.
void SdlWindow::layout(Engine& engine) {
  if (engine.screenWidth() != screenW_ || engine.screenHeight() != screenH_) {
    // The game asked for another resolution: the window takes its shape.
    screenW_ = engine.screenWidth(), screenH_ = engine.screenHeight();
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    int panel = options_.panel ? kPanelWidth : 0;
    // The height is kept and the width follows: 1000 high for a 720x1280 screen gives 562, plus
    // the panel.
    SDL_SetWindowSize(window_, std::max(1, h * screenW_ / std::max(1, screenH_)) + panel, h);
  }
  int w = 0, h = 0;
  drawableSize(w, h);
  int winW = 0;
  SDL_GetWindowSize(window_, &winW, nullptr);
  // Drawable pixels per window unit, 2 on a display that doubles them. The panel's width is in
  // window units and has to be multiplied by it.
  float dpi = winW > 0 ? static_cast<float>(w) / winW : 1;
  float area = w - (options_.panel ? kPanelWidth * dpi : 0);
  // The smaller ratio makes the whole canvas fit, and the offsets centre it. An area of the
  // canvas's height but twice its width gives scale 1 and a margin of half a canvas width on each
  // side.
  view_.scale = std::max(0.05f, std::min(area / kCanvasWidth, h / kCanvasHeight));
  view_.offsetX = std::floor((area - kCanvasWidth * view_.scale) / 2);
  view_.offsetY = std::floor((h - kCanvasHeight * view_.scale) / 2);
  view_.areaWidth = area, view_.areaHeight = static_cast<float>(h);
}

void SdlWindow::drawableSize(int& w, int& h) const { SDL_GL_GetDrawableSize(window_, &w, &h); }

// Turns y over: the canvas's top, 0, becomes screenHeight() and its bottom becomes 0.
Vec2 SdlWindow::toScreen(Engine& engine, Vec2 c) const {
  // Touches are in screen pixels with the origin at the bottom left, as on phones.
  return {c.x * engine.screenWidth() / kCanvasWidth, (kCanvasHeight - c.y) * engine.screenHeight() / kCanvasHeight};
}

// Returns the first field met that is focused and interactable, or null. A focused field that is
// not interactable gets no keys.
InputField* SdlWindow::focusedField(Engine& engine) const {
  InputField* found = nullptr;
  forEachLive<InputField>(engine, [&](InputField& f) {
    if (f.focused() && f.interactable && !found) found = &f;
  });
  return found;
}

void SdlWindow::sample(Engine& engine) {
  engine_ = &engine;
  // From here until render() ends, capture() only queues its file.
  inFrame_ = true;
  if (!window_) return;
  layout(engine);
  // A field that a tap of the last frame focused takes text before the keys waiting
  // now are read: SDL makes no text of keys read while text input is off.
  updateTextInput(engine);
  SDL_Event e;
  while (SDL_PollEvent(&e)) handle(engine, e);
  sensors_.update(engine, engine.clock().time());
  // The events may have moved the focus or changed the composition; the renderer has to know
  // before this frame is drawn.
  updateTextInput(engine);
}

// Starts SDL's text input when a field gains the keyboard and stops it when none has it.
// textInput_ remembers the state, so SDL is called only on a change.
void SdlWindow::updateTextInput(Engine& engine) {
  InputField* f = focusedField(engine);
  if (f && !textInput_) {
    Rect r = f->gameObject().transform.rect;
    Vec2 p = view_.toWindow({r.x, r.y});
    SDL_Rect ime{static_cast<int>(p.x), static_cast<int>(p.y), static_cast<int>(r.w * view_.scale),
                 static_cast<int>(r.h * view_.scale)};
    SDL_SetTextInputRect(&ime);
    SDL_StartTextInput();
    textInput_ = true;
  } else if (!f && textInput_) {
    SDL_StopTextInput();
    textInput_ = false;
    // An unfinished composition is dropped, so that it does not turn up in the next field.
    composition_.clear();
  }
  renderer_->setComposition(f ? composition_ : std::string());
}

// Returns the lowest number from 1 up that neither a touch nor a pin holds: with 1 and 3 taken it
// gives 2. Number 0 is kept for the mouse's plain click.
int SdlWindow::freeFinger() const {
  int id = 1;
  auto used = [&](int n) {
    return std::any_of(fingers_.begin(), fingers_.end(), [&](auto& f) { return f.second == n; }) ||
           std::any_of(pins_.begin(), pins_.end(), [&](const Pin& p) { return p.finger == n; });
  };
  while (used(id)) ++id;
  return id;
}

// Starts a touch and decides what it holds: a menu choice, a slider or neither. The game gets the
// touch in each case; the record in presses_ tells drag() and release() what to do with it.
void SdlWindow::press(Engine& engine, Vec2 c, int finger) {
  engine.input().queueTouch(Touch{finger, toScreen(engine, c), TouchPhase::Began});
  // A finger has one record at most; a leftover one would be found first by drag() and release().
  std::erase_if(presses_, [&](const Press& p) { return p.finger == finger; });
  Press& p = presses_.emplace_back();
  p.finger = finger;
  p.start = c;
  const DrawList& list = renderer_->drawList();
  if (const DrawItem* m = list.topmost("MenuChoice", c)) {
    p.menuChoice = m->index;
    p.menu = m->path;
    return;
  }
  // A slider takes the whole of its rectangle for dragging.
  for (auto it = list.items().rbegin(); it != list.items().rend(); ++it)
    if (it->kind == "SliderHandle") {
      // The draw list is from an earlier picture, so the object is looked up again by its path and
      // may be gone.
      GameObject* o = engine.find(it->path);
      if (o && o->transform.rect.contains(c)) {
        p.slider = it->path;
        // The value jumps to the finger at once, without waiting for it to move.
        drag(engine, c, finger);
        break;
      }
    }
}

// Passes the movement to the game and, if the press began on a slider, sets its value. The slider
// stays held when the finger leaves its rectangle.
void SdlWindow::drag(Engine& engine, Vec2 c, int finger) {
  engine.input().queueTouch(Touch{finger, toScreen(engine, c), TouchPhase::Moved});
  auto p = std::find_if(presses_.begin(), presses_.end(), [&](const Press& q) { return q.finger == finger; });
  if (p == presses_.end() || p->slider.empty()) return;
  if (GameObject* o = engine.find(p->slider)) {
    auto* s = o->getComponent<Slider>();
    Rect r = o->transform.rect;
    // For a slider from 0 to 10 at x 100, 200 wide, a finger at 150 gives 2.5 and one at 400 is
    // clamped to 10. The width test avoids a division by zero.
    if (s && s->isLive() && s->interactable && r.w > 0)
      s->setValue(s->minValue + std::clamp((c.x - r.x) / r.w, 0.0f, 1.0f) * (s->maxValue - s->minValue));
  }
}

// Ends the touch, then settles the press in this order: a menu choice, a slider, a tap. The first
// that applies ends the matter, so a slider drag is never also a tap.
void SdlWindow::release(Engine& engine, Vec2 c, int finger) {
  engine.input().queueTouch(Touch{finger, toScreen(engine, c), TouchPhase::Ended});
  auto it = std::find_if(presses_.begin(), presses_.end(), [&](const Press& q) { return q.finger == finger; });
  if (it == presses_.end()) return;
  // Copied, because the record is erased before it is used.
  Press p = *it;
  presses_.erase(it);
  if (p.menuChoice >= 0) {
    // The choice counts only if the finger lifts on the one it went down on; sliding off cancels
    // it.
    const DrawItem* m = renderer_->drawList().topmost("MenuChoice", c);
    GameObject* o = engine.find(p.menu);
    if (m && m->index == p.menuChoice && o)
      if (auto* menu = o->getComponent<MenuDialog>()) menu->choose(p.menuChoice);
    return;
  }
  if (!p.slider.empty()) return;
  // Only the start and the end are compared, so a finger that wanders off and comes back still
  // taps. A move of 15 by 15 is 21.2 long and passes; 20 by 20 is 28.3 and does not.
  if ((c - p.start).length() > kTapSlop) return;
  // The keyboard leaves the field; the tap focuses the one it lands on, if any.
  forEachLive<InputField>(engine, [](InputField& f) { f.unfocus(); });
  // The tap goes in canvas coordinates, unlike the touches, which go in screen pixels.
  engine.input().queueTapAt(c);
}

// mouseFinger_ tells what the mouse holds: -1 nothing, 0 its own finger, a higher number the pin
// being dragged.
void SdlWindow::mouseButton(Engine& engine, const SDL_Event& e, Vec2 c) {
  bool down = e.type == SDL_MOUSEBUTTONDOWN;
  if (e.button.button == SDL_BUTTON_RIGHT) {
    // Handled before the canvas test, so that letting the button go anywhere ends the looking.
    looking_ = down;
    return;
  }
  bool left = e.button.button == SDL_BUTTON_LEFT, middle = e.button.button == SDL_BUTTON_MIDDLE;
  if (!left && !middle) return;
  if (!down) {
    // A pin stays where the button let it go; the mouse's own finger lifts.
    if (mouseFinger_ == 0) release(engine, c, 0);
    mouseFinger_ = -1;
    return;
  }
  // Only a button going down has to be on the canvas; the release was handled above, wherever it
  // happens. A second button is ignored while the first one holds a finger.
  bool onCanvas = c.x >= 0 && c.y >= 0 && c.x < kCanvasWidth && c.y < kCanvasHeight;
  if (!onCanvas || mouseFinger_ >= 0) return;
  if (left && !ctrlHeld_) {
    press(engine, c, 0);
    mouseFinger_ = 0;
    return;
  }
  // Ctrl+click or the middle button: on a pin it lifts that finger, elsewhere it puts
  // a new one down, which follows the mouse while the button is held and then stays.
  auto pin = std::find_if(pins_.begin(), pins_.end(), [&](const Pin& p) { return (p.at - c).length() <= kPinRadius; });
  if (pin != pins_.end()) {
    // Copied before the erase, which ends the iterator. The finger lifts at the pin's own place,
    // not at the mouse's, so the game sees no jump.
    Pin lifted = *pin;
    pins_.erase(pin);
    release(engine, lifted.at, lifted.finger);
    return;
  }
  if (static_cast<int>(pins_.size()) >= kMaxPins) return;
  int id = freeFinger();
  pins_.push_back(Pin{id, c});
  press(engine, c, id);
  mouseFinger_ = id;
}

// Sends one SDL event to the pointers, the focused field, the window's own keys, the sensors or
// the game.
void SdlWindow::handle(Engine& engine, const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      closeRequested_ = true;
      engine.quit();
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION: {
      // Touch screens send both finger and mouse events; the finger events count.
      Uint32 which = e.type == SDL_MOUSEMOTION ? e.motion.which : e.button.which;
      if (which == SDL_TOUCH_MOUSEID) break;
      int dpiW = 0, dpiH = 0, winW = 0;
      drawableSize(dpiW, dpiH);
      SDL_GetWindowSize(window_, &winW, nullptr);
      // Mouse events come in window units while view_ works in drawable pixels: at a ratio of 2, x
      // 100 becomes 200 before toCanvas().
      float dpi = winW > 0 ? static_cast<float>(dpiW) / winW : 1;
      if (e.type == SDL_MOUSEMOTION) {
        Vec2 c = view_.toCanvas({e.motion.x * dpi, e.motion.y * dpi});
        if (looking_) sensors_.look(engine, static_cast<float>(e.motion.xrel), static_cast<float>(e.motion.yrel));
        // The button state is checked too, so a move without a button held drags nothing. A
        // dragged pin's stored place follows, since its ring and the next Ctrl+click go by it.
        if (mouseFinger_ >= 0 && (e.motion.state & (SDL_BUTTON_LMASK | SDL_BUTTON_MMASK))) {
          drag(engine, c, mouseFinger_);
          for (auto& p : pins_)
            if (p.finger == mouseFinger_) p.at = c;
        }
        break;
      }
      mouseButton(engine, e, view_.toCanvas({e.button.x * dpi, e.button.y * dpi}));
      break;
    }
    case SDL_WINDOWEVENT:
      // Ctrl is followed through the key events; a Ctrl let go in another window is not seen.
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
        ctrlHeld_ = (SDL_GetModState() & KMOD_CTRL) != 0;
      break;
    case SDL_KEYUP:
      if (e.key.keysym.sym == SDLK_LCTRL || e.key.keysym.sym == SDLK_RCTRL) ctrlHeld_ = false;
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      int w = 0, h = 0;
      drawableSize(w, h);
      // SDL gives touch positions as fractions of the window, so the drawable size alone turns
      // them into pixels.
      Vec2 c = view_.toCanvas({e.tfinger.x * w, e.tfinger.y * h});
      // SDL's finger ids are mapped to the small numbers of freeFinger(). A move or lift with no
      // known finger down is ignored.
      auto it = std::find_if(fingers_.begin(), fingers_.end(), [&](auto& f) { return f.first == e.tfinger.fingerId; });
      if (e.type == SDL_FINGERDOWN) {
        int id = freeFinger();
        fingers_.emplace_back(e.tfinger.fingerId, id);
        press(engine, c, id);
      } else if (it != fingers_.end()) {
        int id = it->second;
        if (e.type == SDL_FINGERMOTION) {
          drag(engine, c, id);
        } else {
          fingers_.erase(it);
          release(engine, c, id);
        }
      }
      break;
    }
    case SDL_TEXTINPUT:
      if (InputField* f = focusedField(engine)) {
        // The committed text takes the place of what was being composed.
        composition_.clear();
        f->setText(f->text + e.text.text);
      }
      break;
    case SDL_TEXTEDITING:
      composition_ = e.edit.text;
      break;
    case SDL_KEYDOWN: {
      SDL_Keycode key = e.key.keysym.sym;
      // Noted before the field takes the key, so that Ctrl+click also works while a field is
      // focused.
      if (key == SDLK_LCTRL || key == SDLK_RCTRL) ctrlHeld_ = true;
      if (InputField* f = focusedField(engine)) {
        // While a composition is open, Backspace and Enter belong to the input method and must not
        // change or submit the field.
        if (key == SDLK_BACKSPACE && composition_.empty()) {
          std::string t = f->text;
          popCodePoint(t);
          f->setText(t);
        } else if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
          if (composition_.empty()) f->submit();
        } else if (key == SDLK_ESCAPE) {
          f->unfocus();
        }
        break;  // typing is not play
      }
      if (key == SDLK_F1) {
        options_.panel = !options_.panel;
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        // The window grows or shrinks by the panel's width, so the canvas keeps its size.
        SDL_SetWindowSize(window_, w + (options_.panel ? kPanelWidth : -kPanelWidth), h);
        break;
      }
      if (key == SDLK_F12) {
        // The same folder as the game's own capture key.
        const std::filesystem::path folder =
            options_.shotFolder.empty() ? std::filesystem::path(engine.settings().get("captures_dir")) : options_.shotFolder;
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        auto name = folder /
                    ("shot_" + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                                                  std::chrono::system_clock::now().time_since_epoch())
                                                  .count()) +
                     ".png");
        // Keys are handled inside sample(), so capture() queues the file here and render() writes
        // it.
        if (auto err = capture(name)) engine.log().write("screenshot failed: " + *err);
        else engine.log().write("screenshot " + name.string());
        break;
      }
      // Held arrow keys repeat for the sensors; other keys count once per press. A key that the
      // sensors take does not reach the game.
      if (e.key.repeat == 0 || key == SDLK_UP || key == SDLK_DOWN || key == SDLK_LEFT || key == SDLK_RIGHT)
        if (sensors_.key(engine, SDL_GetKeyName(key), (e.key.keysym.mod & KMOD_SHIFT) != 0)) break;
      if (e.key.repeat == 0) engine.input().queueKey(SDL_GetKeyName(key));
      break;
    }
    default:
      break;
  }
}

// Draws one whole picture into the back buffer without showing it; render(), capture() and the
// grabs all use it. The pins and the panel come last, over the scene and the video.
void SdlWindow::draw(Engine& engine) {
  layout(engine);
  SDL_GL_MakeCurrent(window_, context_);
  int w = 0, h = 0;
  drawableSize(w, h);
  // Beyond the 9:16 canvas (a taller or wider window or screen) the scene's own background
  // goes on, rather than black bands.
  const Camera* cam = Camera::main(engine);
  gl_->beginFrame(w, h, cam ? cam->backgroundColor : Color{0, 0, 0, 1});
  std::optional<Overlay> overlay;
  if (video_)
    if (auto f = video_->current(engine.clock().time())) overlay = Overlay{f->picture, f->clip};
  renderer_->draw(engine, view_, overlay ? &*overlay : nullptr);
  drawPins();
  if (options_.panel) drawPanel(engine);
}

void SdlWindow::drawPins() {
  // A ring with the finger's number where each pinned finger holds the screen.
  constexpr int kSides = 24;
  for (const Pin& p : pins_) {
    Vec2 o = view_.toWindow(p.at);
    float outer = kPinRadius * view_.scale, inner = outer * 0.72f;
    // Each of the 24 steps covers 15 degrees: two triangles make the piece of the ring and a
    // third, fainter one fills the disc inside it.
    for (int i = 0; i < kSides; ++i) {
      float a = 2 * std::numbers::pi_v<float> * i / kSides, b = 2 * std::numbers::pi_v<float> * (i + 1) / kSides;
      Vec2 oa{o.x + outer * std::cos(a), o.y + outer * std::sin(a)}, ob{o.x + outer * std::cos(b), o.y + outer * std::sin(b)};
      Vec2 ia{o.x + inner * std::cos(a), o.y + inner * std::sin(a)}, ib{o.x + inner * std::cos(b), o.y + inner * std::sin(b)};
      gl_->triangle(oa, ob, ib, {1, 0.85f, 0.2f, 0.9f});
      gl_->triangle(oa, ib, ia, {1, 0.85f, 0.2f, 0.9f});
      gl_->triangle(o, ia, ib, {1, 0.85f, 0.2f, 0.25f});
    }
    // The number stays at least 10 pixels high however small the view; the offsets below put it
    // roughly in the middle.
    int px = std::max(10, static_cast<int>(inner * 0.9f));
    renderer_->drawLabel(std::to_string(p.finger), o.x - px * 0.3f, o.y - px * 0.6f, px, {1, 1, 1, 1});
  }
}

void SdlWindow::drawPanel(Engine& engine) {
  int w = 0, h = 0;
  drawableSize(w, h);
  int winW = 0;
  SDL_GetWindowSize(window_, &winW, nullptr);
  float dpi = winW > 0 ? static_cast<float>(w) / winW : 1;
  float x0 = w - kPanelWidth * dpi;
  // The left edge is cut to a whole pixel, and the extra pixel of width makes up for what the cut
  // takes away on the right.
  gl_->fill({static_cast<int>(x0), 0, static_cast<int>(kPanelWidth * dpi) + 1, h}, {24 / 255.0f, 24 / 255.0f, 28 / 255.0f, 1});
  int px = static_cast<int>(16 * dpi);
  float y = 12 * dpi, step = 24 * dpi;
  renderer_->drawLabel("scene " + engine.activeSceneName(), x0 + 12 * dpi, y, px, {1, 0.6f, 0.6f, 1});
  y += step * 1.5f;
  for (auto& line : sensors_.describe(engine)) {
    renderer_->drawLabel(line, x0 + 12 * dpi, y, px, {0.9f, 0.9f, 0.9f, 1});
    y += step;
  }
  y += step / 2;
  static const char* help[] = {"click / drag  a finger",
                               "Ctrl+click  pin a finger (drag to move",
                               "  it; Ctrl+click it to lift) for two",
                               "  fingers: hold one, touch with the mouse",
                               "arrows  walk 5 m (Shift 50 m)", "N  mission point   P  next point",
                               "G  allow/deny location", "X  shake   U upright   F flat",
                               "I K J L  tilt",
                               "right-drag  look around (turn, up/down)",
                               "R  look straight ahead again",
                               "T  AR tag seen/lost", "F12  screenshot   F1  panel"};
  for (auto* line : help) {
    renderer_->drawLabel(line, x0 + 12 * dpi, y, px, {0.6f, 0.6f, 0.65f, 1});
    y += step;
  }
}

// The screenshots are read between drawing and swapping, because the back buffer's contents are
// undefined after a swap.
void SdlWindow::render(Engine& engine) {
  engine_ = &engine;
  if (!window_) return;
  draw(engine);
  auto shots = std::move(pendingShots_);
  // A moved-from vector has no promised contents, so it is emptied explicitly.
  pendingShots_.clear();
  for (auto& s : shots)
    if (auto err = writePng(s)) engine.log().write("screenshot failed: " + *err);
  SDL_GL_SwapWindow(window_);
  inFrame_ = false;
}

// Saves what was last drawn, so draw() has to come before it. A folder that cannot be made shows
// up as the error of the save.
std::optional<std::string> SdlWindow::writePng(const std::filesystem::path& png) {
  Picture p = grabDrawn();
  if (p.rgba.empty()) return std::string("nothing drawn");
  std::error_code ec;
  if (png.has_parent_path()) std::filesystem::create_directories(png.parent_path(), ec);
  // The surface borrows the pixels of p, which must outlive it. RGBA32 means the bytes R, G, B, A
  // in that order on every machine.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(p.rgba.data(), p.width, p.height, 32, p.width * 4,
                                                      SDL_PIXELFORMAT_RGBA32);
  if (!s) return std::string(SDL_GetError());
  int rc = IMG_SavePNG(s, png.string().c_str());
  SDL_FreeSurface(s);
  if (rc != 0) return png.string() + ": " + IMG_GetError();
  return std::nullopt;
}

// Inside a frame the file waits for the finished picture; outside one, the picture is drawn now
// and written at once, and only then does the result tell of a failed write.
std::optional<std::string> SdlWindow::capture(const std::filesystem::path& png) {
  if (!window_ || !engine_) return std::string("no window");
  if (inFrame_) {
    pendingShots_.push_back(png);
    return std::nullopt;
  }
  draw(*engine_);
  return writePng(png);
}

// Scales the drawn canvas to the game's screen size times superSize. That adds pixels but no
// detail. If nothing was drawn or superSize is below 1, the frame comes back empty.
Frame SdlWindow::grab(Engine& engine, int superSize) {
  Picture p = grab();
  Frame f;
  if (p.rgba.empty() || superSize < 1) return f;
  f.width = engine.screenWidth() * superSize;
  f.height = engine.screenHeight() * superSize;
  f.rgba.resize(static_cast<std::size_t>(f.width) * f.height * 4);
  // Nearest-neighbour resampling: the capture keeps the drawn pixels' colours exactly.
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) {
      // For a picture 360 wide and a frame 720 wide, x 0 and 1 both read column 0 and x 719 reads
      // 359, the last one. The wide type keeps the product from overflowing.
      int sx = static_cast<int>(static_cast<long long>(x) * p.width / f.width);
      int sy = static_cast<int>(static_cast<long long>(y) * p.height / f.height);
      std::memcpy(&f.rgba[(static_cast<std::size_t>(y) * f.width + x) * 4],
                  &p.rgba[(static_cast<std::size_t>(sy) * p.width + sx) * 4], 4);
    }
  return f;
}

// Draws a fresh picture and returns its canvas part, without swapping it to the window.
SdlWindow::Picture SdlWindow::grab() {
  if (!window_ || !engine_) return {};
  draw(*engine_);
  return grabDrawn();
}

// Returns the whole drawable, with the margins and the panel.
SdlWindow::Picture SdlWindow::grabArea() {
  if (!window_ || !engine_) return {};
  draw(*engine_);
  int w = 0, h = 0;
  drawableSize(w, h);
  return readPicture({0, 0, w, h});
}

SdlWindow::Picture SdlWindow::grab(Engine& engine) {
  if (!window_) return {};
  draw(engine);
  return grabDrawn();
}

// Relies on the view_ that the last draw() laid out.
SdlWindow::Picture SdlWindow::grabDrawn() { return readPicture(view_.canvasPixels()); }

SdlWindow::Picture SdlWindow::readPicture(PixelRect r) {
  Picture p;
  p.width = r.w, p.height = r.h;
  p.rgba = gl_->readPixels(r);
  // A failed read gives a size of 0 by 0, so the size never promises pixels that are not there.
  if (p.rgba.empty()) p.width = p.height = 0;
  return p;
}

// Reads the colour at a canvas point. It adds no offsets, so it suits pictures that begin at the
// canvas's corner, as those of grab() do. At scale 0.5 the point (100, 40) is pixel (50, 20). A
// point beyond the picture gives transparent black.
Color SdlWindow::Picture::at(Vec2 c, const CanvasView& view) const {
  int x = static_cast<int>(c.x * view.scale), y = static_cast<int>(c.y * view.scale);
  if (x < 0 || y < 0 || x >= width || y >= height || rgba.empty()) return {0, 0, 0, 0};
  const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

}  // namespace horror
