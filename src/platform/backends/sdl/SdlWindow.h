// The game in a window: an SDL2 window showing the 720 x 1280 canvas scaled to fit
// (the engine's screen resolution sets the window's shape), with a side panel of
// the simulated sensors. As an engine System it feeds mouse, touch and keyboard
// events into the engine's input in the input phase and draws in the render phase.
// It is also the engine's ScreenCapture service. One window serves the engines of
// successive restarts (attach() each new engine).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/components/ScreenCapture.h"
#include "platform/backends/sdl/DesktopSensors.h"
#include "platform/backends/sdl/DrawList.h"
#include "platform/backends/sdl/FontSet.h"
#include "platform/backends/gles/GlesDevice.h"
#include "platform/backends/sdl/SdlRenderer.h"

struct SDL_Window;
union SDL_Event;

namespace horror {

class SdlAudio;
class SdlVideo;

struct SdlWindowOptions {
  bool software = false;   // Mesa's software OpenGL (tests, benchmarks, Xvfb)
  bool hidden = false;     // no window on screen (still drawn and captured)
  bool panel = true;       // the sensor panel beside the canvas (F1 toggles it)
  bool audio = true;       // open the sound device
  std::string title = "horror";
  std::filesystem::path shotFolder;  // F12 screenshots; empty: the setting captures_dir
};

class SdlWindow : public System, public ScreenCapture, public std::enable_shared_from_this<SdlWindow> {
 public:
  static constexpr int kPanelWidth = 340;  // window pixels

  explicit SdlWindow(SdlWindowOptions options = {});
  ~SdlWindow() override;

  // Initialises SDL video and opens the window; an error message when it cannot.
  std::optional<std::string> open(Engine& engine);
  // Makes this window the engine's renderer, input source, capture, audio and video.
  void attach(Engine& engine);

  // System hooks.
  void sample(Engine& engine) override;
  void render(Engine& engine) override;

  // ScreenCapture: inside a frame the file is written when the frame is drawn; outside
  // one the current state is drawn and written at once.
  std::optional<std::string> capture(const std::filesystem::path& png);
  // ScreenCapture: the drawn canvas resampled to the screen resolution times superSize.
  Frame grab(Engine& engine, int superSize) override;

  // The canvas as drawn now, RGBA rows top to bottom at the window's pixel scale.
  struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    Color at(Vec2 canvas, const CanvasView& view) const;
  };
  Picture grab();
  // The same, of this engine's state now, whether or not the window draws its frames.
  Picture grab(Engine& engine);
  // The same, of what the last draw left in the frame buffer.
  Picture grabDrawn();
  // The whole drawing buffer as drawn now: the canvas and the area around it, at window
  // pixels from the buffer's top left.
  Picture grabArea();

  const DrawList& drawList() const { return renderer_->drawList(); }
  const CanvasView& view() const { return view_; }
  bool closeRequested() const { return closeRequested_; }
  SDL_Window* window() const { return window_; }
  DesktopSensors& sensors() { return sensors_; }
  SdlAudio* audio() const { return audio_.get(); }
  SdlVideo* video() const { return video_.get(); }

  // Handles one event as if it came from the system (tests push real events instead).
  void handle(Engine& engine, const SDL_Event& e);

 private:
  void layout(Engine& engine);
  void draw(Engine& engine);
  // The pixels of R (window pixels from the top left) as drawn.
  Picture readPicture(PixelRect r);
  void drawPanel(Engine& engine);
  // A finger (0: the mouse) goes down, moves, lifts: every finger works the controls
  // and taps where it lifts, as on a touch screen.
  void press(Engine& engine, Vec2 canvas, int finger);
  void drag(Engine& engine, Vec2 canvas, int finger);
  void release(Engine& engine, Vec2 canvas, int finger);
  void mouseButton(Engine& engine, const SDL_Event& e, Vec2 canvas);
  void drawPins();
  int freeFinger() const;
  void updateTextInput(Engine& engine);
  class InputField* focusedField(Engine& engine) const;
  Vec2 toScreen(Engine& engine, Vec2 canvas) const;
  std::optional<std::string> writePng(const std::filesystem::path& png);

  SdlWindowOptions options_;
  void drawableSize(int& w, int& h) const;

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;  // the OpenGL ES context
  std::unique_ptr<GlesDevice> gl_;
  FontSet fonts_;
  std::unique_ptr<SdlRenderer> renderer_;
  std::shared_ptr<SdlAudio> audio_;
  std::shared_ptr<SdlVideo> video_;
  DesktopSensors sensors_;
  CanvasView view_;
  int screenW_ = 0, screenH_ = 0;
  Engine* engine_ = nullptr;
  bool closeRequested_ = false;
  bool inFrame_ = false;
  std::vector<std::filesystem::path> pendingShots_;
  bool textInput_ = false;
  std::string composition_;

  // What each finger's press started on.
  struct Press {
    int finger = 0;
    Vec2 start;
    int menuChoice = -1;
    std::string menu;    // object paths: the window outlives the engines it serves
    std::string slider;
  };
  std::vector<Press> presses_;
  // Fingers the mouse put down and left there (Ctrl+click or the middle button), so
  // that the mouse can touch with another: each stays down until clicked again.
  struct Pin {
    int finger = 0;
    Vec2 at;  // canvas
  };
  std::vector<Pin> pins_;
  static constexpr int kMaxPins = 4;
  static constexpr float kPinRadius = 36;  // canvas pixels: the marker, and where a click lifts it
  int mouseFinger_ = -1;  // the finger the held mouse button moves: 0, a pin's, or none
  bool ctrlHeld_ = false;
  bool looking_ = false;
  std::vector<std::pair<std::int64_t, int>> fingers_;  // SDL finger id -> touch id
};

}  // namespace horror
