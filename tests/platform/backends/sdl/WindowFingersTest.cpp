// Two fingers in the window: every finger of a touch screen taps, and the mouse pins
// a finger (Ctrl+click) so that it can touch with another, as a hand does on the
// phone: one finger holds the plank aside while another takes the talisman under it.
#include <gtest/gtest.h>

#include "support/TestEngine.h"
#include "support/WindowFixture.h"
#include "platform/core/WorldTransform.h"

namespace horror {
namespace {

// An orthographic camera 5 units high: a world unit is 128 canvas pixels. The plank
// lies on the talisman at the centre of the canvas.
constexpr const char* kAltar = R"({"objects":[
  {"name":"Cam","tag":"MainCamera","position":[0,0,-10],"components":[{"type":"Camera","orthographic":true,"orthographicSize":5}]},
  {"name":"Talisman","components":[{"type":"BoxCollider2D","size":[0.6,0.9],"isTrigger":true},
    {"type":"ClickToOpen","targetBlock":"Talisman","fc":"Flowchart"}]},
  {"name":"Plank","components":[{"type":"Rigidbody2D","bodyType":"kinematic"},{"type":"BoxCollider2D","size":[1.4,1.4]},
    {"type":"SpriteRenderer","size":[1.4,1.4]},{"type":"MultiDrag"}]},
  {"name":"Flowchart","components":[{"type":"Flowchart","blocks":[{"name":"Talisman","commands":[{"log":"TALISMAN"}]}]}]}]})";

constexpr float kRing = 31;  // canvas pixels from a pinned finger: on its marker's ring

bool yellow(Color c) { return c.r > 0.8f && c.g > 0.7f && c.b < 0.45f; }

class WindowFingersTest : public test::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    if (IsSkipped()) return;
    test::loadText(*engine_, kAltar);
    frames(2);
  }
  // A touch-screen finger event at a canvas point (SDL gives them relative to the window).
  void finger(Uint32 type, SDL_FingerID id, Vec2 canvas) {
    Vec2 w = window_->view().toWindow(canvas);
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window_->window(), &dw, &dh);
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = w.x / dw, e.tfinger.y = w.y / dh;
    SDL_PushEvent(&e);
    frames(2);
  }
  void ctrl(bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = SDL_GetWindowID(window_->window());
    e.key.keysym.sym = SDLK_LCTRL;
    e.key.keysym.scancode = SDL_SCANCODE_LCTRL;
    SDL_PushEvent(&e);
    frames(1);
  }
  float plankX() { return worldPosition(*engine_->find("Plank")).x; }
  int talismans() const { return logCount("TALISMAN"); }
};

TEST_F(WindowFingersTest, TheSecondFingerOfATouchScreenTapsWhileTheFirstHoldsThePlank) {
  finger(SDL_FINGERDOWN, 11, {360, 640});
  for (float x = 392; x <= 616; x += 32) finger(SDL_FINGERMOTION, 11, {x, 640});
  frames(2);
  EXPECT_NEAR(plankX(), 2.0f, 0.05f);
  finger(SDL_FINGERDOWN, 12, {360, 640});
  EXPECT_NEAR(plankX(), 2.0f, 0.05f);  // a finger going down elsewhere leaves the plank
  finger(SDL_FINGERUP, 12, {360, 640});
  EXPECT_EQ(talismans(), 1);
  EXPECT_NEAR(plankX(), 0.0f, 1e-4f);  // and any finger lifting sends it back
  finger(SDL_FINGERUP, 11, {616, 640});
  EXPECT_EQ(talismans(), 1);            // the plank's own finger moved: no tap
}

TEST_F(WindowFingersTest, CtrlClickPinsAFingerThatHoldsUntilCtrlClickedAgain) {
  // Ctrl+press on the plank, drag it aside, let go: the finger stays down there.
  ctrl(true);
  click({360, 640}, true, false);
  ctrl(false);
  for (float x = 392; x <= 616; x += 32) motion({x, 640});
  click({616, 640}, false, true);
  frames(3);
  EXPECT_NEAR(plankX(), 2.0f, 0.05f);
  EXPECT_TRUE(engine_->input().fingerDown(1));
  // The pinned finger is drawn as a ring where it holds, yellow over the grey plank.
  auto picture = window_->grab();
  EXPECT_TRUE(yellow(picture.at({616 + kRing, 640}, window_->view())));
  EXPECT_FALSE(yellow(picture.at({616 + 2 * kRing, 640}, window_->view())));

  // The mouse's own click takes the talisman the pinned finger uncovered.
  click({360, 640});
  frames(1);  // the press and the lift came in one frame: the lift's touch is a frame later
  EXPECT_EQ(talismans(), 1);
  EXPECT_NEAR(plankX(), 0.0f, 1e-4f);
  EXPECT_TRUE(engine_->input().fingerDown(1));

  // Ctrl+click on the ring lifts the pinned finger, and the ring goes.
  ctrl(true);
  click({610, 646});
  ctrl(false);
  EXPECT_FALSE(engine_->input().fingerDown(1));
  EXPECT_FALSE(yellow(window_->grab().at({616 + kRing, 640}, window_->view())));
  EXPECT_EQ(talismans(), 1);
}

}  // namespace
}  // namespace horror
