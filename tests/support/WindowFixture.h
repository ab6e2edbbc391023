// A game window under a private X server (started once per test suite), with the
// engine it shows: frames, clicks and key presses as the system delivers them, and
// looks at the drawn pixels. Tests are skipped where no X server can be started.
#pragma once

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/backends/sdl/SdlWindow.h"
#include "platform/backends/sdl/XvfbDisplay.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/services/Log.h"

namespace horror::test {

class WindowFixture : public ::testing::Test {
 protected:
  // One X server for the whole test program: SDL's video, once up, stays connected to
  // it (see SdlWindow), so it must outlive every window test suite.
  static void SetUpTestSuite() {
    static XvfbDisplay display;
    xvfb_ = &display;
  }

  // The test scenes first (they shadow the game's of the same name), unless told otherwise.
  void SetUp() override { open(); }
  void open(std::vector<std::filesystem::path> scenes = {std::filesystem::path(HORROR_TEST_DIR) / "scenes",
                                                         std::filesystem::path(HORROR_SOURCE_DIR) / "scenes"},
            std::uint64_t seed = 1, bool attach = true) {
    if (!xvfb_->started()) GTEST_SKIP() << "no X server: " << xvfb_->error();
    // One window and one log serve the successive engines of a test, as they serve a
    // game's restarts (the window's sound backend keeps the log it was opened with).
    engine_.reset();
    if (!log_) {
      log_ = std::make_shared<Log>();
      log_->setStderr(false);
      log_->setCapture(true);
    }
    log_->clearCapture();
    EngineConfig config;
    config.scenePaths = std::move(scenes);
    config.seed = seed;
    config.log = log_;
    engine_ = std::make_unique<Engine>(std::move(config));
    if (!window_) {
      SdlWindowOptions options;
      options.software = true;
      options.panel = false;
      options.audio = false;
      window_ = std::make_shared<SdlWindow>(options);
      if (auto err = window_->open(*engine_)) GTEST_SKIP() << "no window: " << *err;
    }
    if (attach) window_->attach(*engine_);
  }
  void TearDown() override {
    engine_.reset();
    window_.reset();
  }

  void load(const std::string& scene) {
    ASSERT_TRUE(engine_->loadSceneNow(scene));
    frames(2);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine_->step();
  }
  // A left click at a canvas point, as the system delivers it.
  void click(Vec2 canvas, bool down = true, bool up = true) {
    Vec2 w = window_->view().toWindow(canvas);
    SDL_Event e{};
    e.button.windowID = SDL_GetWindowID(window_->window());
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = static_cast<int>(w.x), e.button.y = static_cast<int>(w.y);
    if (down) {
      e.type = SDL_MOUSEBUTTONDOWN, e.button.state = SDL_PRESSED;
      SDL_PushEvent(&e);
    }
    if (up) {
      e.type = SDL_MOUSEBUTTONUP, e.button.state = SDL_RELEASED;
      SDL_PushEvent(&e);
    }
    frames(2);  // the event is read in one frame, the tap delivered in the next
  }
  void motion(Vec2 canvas) {
    Vec2 w = window_->view().toWindow(canvas);
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(window_->window());
    e.motion.state = SDL_BUTTON_LMASK;
    e.motion.x = static_cast<int>(w.x), e.motion.y = static_cast<int>(w.y);
    SDL_PushEvent(&e);
    frames(1);
  }
  void typeText(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = SDL_GetWindowID(window_->window());
    SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
    SDL_PushEvent(&e);
    frames(1);
  }
  void key(SDL_Keycode k) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = SDL_GetWindowID(window_->window());
    e.key.keysym.sym = k;
    SDL_PushEvent(&e);
    frames(1);
  }
  Vec2 centre(const std::string& path) {
    Rect r = engine_->find(path)->transform.rect;
    return {r.x + r.w / 2, r.y + r.h / 2};
  }
  static Vec2 centreOf(Rect r) { return {r.x + r.w / 2, r.y + r.h / 2}; }
  static float brightest(const SdlWindow::Picture& p, Rect r, const CanvasView& v) {
    float best = 0;
    for (float y = r.y; y < r.y + r.h; y += 2)
      for (float x = r.x; x < r.x + r.w; x += 2) {
        Color c = p.at({x, y}, v);
        best = std::max(best, c.r + c.g + c.b);
      }
    return best;
  }
  // Mean absolute channel difference of two grabs over a canvas rectangle (0..1).
  static float difference(const SdlWindow::Picture& a, const SdlWindow::Picture& b, Rect r, const CanvasView& v) {
    float sum = 0;
    int n = 0;
    for (float y = r.y; y < r.y + r.h; y += 3)
      for (float x = r.x; x < r.x + r.w; x += 3, ++n) {
        Color p = a.at({x, y}, v), q = b.at({x, y}, v);
        sum += (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b)) / 3;
      }
    return n ? sum / n : 0;
  }
  // The window made `w` x `h` window pixels (no panel), drawn whole.
  SdlWindow::Picture shaped(int w, int h) {
    SDL_SetWindowSize(window_->window(), w, h);
    // The X server resizes when it gets to it (late on a loaded machine): wait for the
    // drawing buffer to follow, with a deadline for a server that never does.
    const Uint64 deadline = SDL_GetTicks64() + 30000;
    int dw = 0, dh = 0;
    for (;;) {
      SDL_PumpEvents();
      SDL_GL_GetDrawableSize(window_->window(), &dw, &dh);
      if ((dw == w && dh == h) || SDL_GetTicks64() > deadline) break;
      SDL_Delay(20);
    }
    EXPECT_TRUE(dw == w && dh == h) << "waited 30 s for the drawing buffer to become " << w << "x" << h << ", it is "
                                    << dw << "x" << dh;
    frames(1);
    return window_->grabArea();
  }
  // A pixel of a grab, in its own pixels from the top left.
  static Color pixel(const SdlWindow::Picture& p, int x, int y) {
    const std::uint8_t* q = &p.rgba[(static_cast<std::size_t>(y) * p.width + x) * 4];
    return {q[0] / 255.0f, q[1] / 255.0f, q[2] / 255.0f, 1};
  }
  int logCount(const std::string& part) const {
    int n = 0;
    for (auto& line : log_->captured())
      if (line.find(part) != std::string::npos) ++n;
    return n;
  }

  static inline XvfbDisplay* xvfb_ = nullptr;
  std::shared_ptr<Log> log_;
  std::unique_ptr<Engine> engine_;
  std::shared_ptr<SdlWindow> window_;
};

}  // namespace horror::test
