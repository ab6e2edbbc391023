// The whole frame as drawn in the window, checked in the frame buffer's pixels:
// the 2D world at the camera's projection (order, depth, fades, pictures the right
// way round), particles, placeholders for what does not exist, the escape room's
// laptop, and the roulette wheel turning with its pictures.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/backends/box2d/FluidSpawner2D.h"
#include "platform/components/flowchart/Flowchart.h"
#include "platform/components/ui/Image.h"
#include "platform/simulated/ScriptedSensors.h"
#include "rewards/Roulette.h"
#include "support/WindowFixture.h"

namespace horror {
namespace {

class RendererTest : public test::WindowFixture {
 protected:
  static std::vector<std::filesystem::path> gameScenes() {
    return {std::filesystem::path(HORROR_SOURCE_DIR) / "scenes"};
  }
  void facingTheDesk();
  static bool near(Color c, Color want, float tolerance = 0.03f) {
    return std::abs(c.r - want.r) <= tolerance && std::abs(c.g - want.g) <= tolerance &&
           std::abs(c.b - want.b) <= tolerance;
  }
};

// RenderWorld's camera is orthographic, 5 units to the top, moved 1 unit right.
Vec2 worldToCanvas(float x, float y) { return {360 + (x - 1) * 128, 640 - y * 128}; }

TEST_F(RendererTest, SpritesShowTheirColourAtTheirProjectedCentreInSortingAndDepthOrder) {
  load("RenderWorld");
  auto p = window_->grab();
  const CanvasView& v = window_->view();
  ASSERT_FALSE(p.rgba.empty());
  const Color background{0x10 / 255.0f, 0x20 / 255.0f, 0x30 / 255.0f, 1};
  EXPECT_TRUE(near(p.at({700, 620}, v), background));
  // A higher sorting order covers a lower one although it is farther away.
  EXPECT_TRUE(near(p.at(worldToCanvas(0.5f, 0), v), {1, 0, 0, 1}));
  // In one order the nearer covers the farther.
  EXPECT_TRUE(near(p.at(worldToCanvas(-0.5f, 0), v), {0, 0, 1, 1}));
  EXPECT_TRUE(near(p.at(worldToCanvas(0, 0.8f), v), {0, 1, 0, 1}));
  // Half transparent white over the background.
  Color faded = p.at(worldToCanvas(2.5f, -2), v);
  EXPECT_NEAR(faded.r, 0.5f + background.r / 2, 0.03f);
  EXPECT_NEAR(faded.b, 0.5f + background.b / 2, 0.03f);
  // The picture is neither mirrored nor turned: red on the left, blue on the right.
  EXPECT_TRUE(near(p.at(worldToCanvas(0.5f, 3), v), {1, 0, 0, 1}));
  EXPECT_TRUE(near(p.at(worldToCanvas(1.5f, 3), v), {0, 0, 1, 1}));

  auto sprites = window_->drawList().find("Sprite");
  ASSERT_EQ(sprites.size(), 6u);
  EXPECT_EQ(sprites.front()->path, "Back");
  EXPECT_EQ(sprites[sprites.size() - 2]->path, "Near");
  EXPECT_EQ(sprites.back()->path, "Front");
  Rect front = sprites.back()->rect;
  EXPECT_NEAR(front.x, worldToCanvas(0, 0).x, 0.5f);
  EXPECT_NEAR(front.w, 128, 0.5f);
}

TEST_F(RendererTest, APictureOrMeshThatDoesNotExistIsAPlaceholderReportedOnce) {
  load("RenderWorld");  // the scene loads and goes on
  frames(5);
  EXPECT_EQ(logCount("Missing: picture \"render/nothing.png\" does not exist"), 1);
  EXPECT_EQ(logCount("Teapot: mesh \"teapot\" does not exist"), 1);
  auto p = window_->grab();
  const CanvasView& v = window_->view();
  for (Vec2 at : {worldToCanvas(3, 3), worldToCanvas(-1, -3)}) {
    int magenta = 0, grey = 0;
    for (float dy = -50; dy <= 50; dy += 5)
      for (float dx = -50; dx <= 50; dx += 5) {
        Color c = p.at({at.x + dx, at.y + dy}, v);
        magenta += near(c, {1, 0, 220 / 255.0f, 1}, 0.05f);
        grey += near(c, {90 / 255.0f, 90 / 255.0f, 90 / 255.0f, 1}, 0.05f);
      }
    EXPECT_GT(magenta, 20) << at.x << "," << at.y;
    EXPECT_GT(grey, 20) << at.x << "," << at.y;
  }
  EXPECT_EQ(logCount("does not exist"), 2);
}

TEST_F(RendererTest, PourParticlesAreDrawnInTheirColour) {
  load("RenderWorld");
  auto* pour = engine_->find("Pour")->getComponent<FluidSpawner2D>();
  pour->Spawn();
  frames(1);
  auto p = window_->grab();
  auto drawn = window_->drawList().find("Particles", "Pour");
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0]->text, "20");
  int yellow = 0;
  for (Vec2 at : pour->particlePositions())
    yellow += near(p.at(worldToCanvas(at.x, at.y), window_->view()), {1, 1, 0, 1}, 0.1f);
  EXPECT_GE(yellow, 15);  // a few may be covered by another's soft edge
}

TEST_F(RendererTest, WithoutAMainCameraNoWorldIsDrawnOnlyTheCanvas) {
  load("RenderWorld");
  GameObject* camera = engine_->find("Main Camera");
  ASSERT_NE(camera, nullptr);
  camera->setActive(false);
  frames(1);
  auto p = window_->grab();
  // Where the red sprite was: black, as the frame was cleared; nothing is listed either.
  EXPECT_TRUE(near(p.at(worldToCanvas(0.5f, 0), window_->view()), {0, 0, 0, 1}));
  for (const char* kind : {"Sprite", "Mesh", "Particles"}) EXPECT_TRUE(window_->drawList().find(kind).empty()) << kind;
  camera->setActive(true);
  frames(1);
  EXPECT_EQ(window_->drawList().find("Sprite").size(), 6u);
}

// A window (a phone's screen) of another shape than the canvas: around the 9:16 canvas the
// scene's backdrop goes on, not black bands, and the controls stay inside the canvas.
class AreaTest : public RendererTest {};

TEST_F(AreaTest, TheBackdropFillsTheBandsOfATallerOrWiderWindowAndControlsStayOnTheCanvas) {
  load("Backdrop");
  const Color backdrop{0x30 / 255.0f, 0x60 / 255.0f, 0xa0 / 255.0f, 1};
  for (auto [w, h] : {std::pair{360, 780}, std::pair{600, 640}}) {
    auto p = shaped(w, h);
    ASSERT_EQ(p.width, w);
    ASSERT_EQ(p.height, h);
    const CanvasView& v = window_->view();
    Vec2 tl = v.toWindow({0, 0}), br = v.toWindow({720, 1280});
    ASSERT_TRUE(tl.x >= 8 || tl.y >= 8) << "no band at " << w << "x" << h;
    // Every pixel beyond the canvas is the backdrop's colour (the corner's red stays in).
    int other = 0, outside = 0;
    for (int y = 0; y < h; y += 3)
      for (int x = 0; x < w; x += 3) {
        if (x >= tl.x && x < br.x && y >= tl.y && y < br.y) continue;
        ++outside;
        other += !near(pixel(p, x, y), backdrop, 0.01f);
      }
    EXPECT_GT(outside, 100) << w << "x" << h;
    EXPECT_EQ(other, 0) << w << "x" << h;
    EXPECT_TRUE(near(pixel(p, static_cast<int>(tl.x) + 4, static_cast<int>(tl.y) + 4), {1, 0, 0, 1}));
  }

  // A picture as the backdrop: beyond the canvas its edge goes on, column by column.
  GameObject* picture = engine_->findAny("Canvas/Picture");
  ASSERT_NE(picture, nullptr);
  picture->setActive(true);
  auto p = shaped(360, 780);
  const CanvasView& v = window_->view();
  int top = static_cast<int>(v.toWindow({0, 0}).y), bottom = static_cast<int>(v.toWindow({0, 1280}).y);
  ASSERT_GE(top, 8);
  int differ = 0;
  for (int x = 120; x < 360; x += 4) {
    differ += !near(pixel(p, x, 0), pixel(p, x, top + 1), 0.02f) || !near(pixel(p, x, top - 1), pixel(p, x, top + 1), 0.02f);
    differ += !near(pixel(p, x, 779), pixel(p, x, bottom - 2), 0.02f);
  }
  EXPECT_EQ(differ, 0);
}

TEST_F(AreaTest, ThePerspectiveRoomGoesOnBeyondTheCanvasAsTheSameCameraSeesIt) {
  open(gameScenes());
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(facingTheDesk());
  frames(2);
  auto square = window_->grab(*engine_);
  const CanvasView before = window_->view();
  auto p = shaped(360, 780);
  const CanvasView& v = window_->view();
  int bottom = static_cast<int>(v.toWindow({0, 1280}).y);
  ASSERT_LT(bottom, 770);
  // Inside the canvas the room is where it was in the 9:16 window (the same camera).
  float inside = 0, band = 0;
  int n = 0;
  for (int x = 10; x < 350; x += 10) {
    Vec2 c = v.toCanvas({static_cast<float>(x), bottom - 40.0f});
    Color a = square.at(c, before), b = pixel(p, x, bottom - 40);
    inside += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
    // Below the canvas: the floor, continuous with the canvas's last rows.
    Color in = pixel(p, x, bottom - 2), out = pixel(p, x, bottom + 1);
    band += std::abs(in.r - out.r) + std::abs(in.g - out.g) + std::abs(in.b - out.b);
    ++n;
  }
  EXPECT_LT(inside / n, 0.05f);
  EXPECT_LT(band / n, 0.03f);
  float lit = 0;
  for (int y = bottom + 2; y < 780; y += 4) lit = std::max(lit, pixel(p, 180, y).r);
  EXPECT_GT(lit, 0.02f);  // the floor, not the black of the camera's clear colour
}

// The escape room seen by a phone held upright, turned towards the desk.
void RendererTest::facingTheDesk() {
  load("03.Puzzle");
  auto* gyro = dynamic_cast<ScriptedGyroscope*>(&engine_->gyroscope());
  ASSERT_NE(gyro, nullptr);
  gyro->setAttitude({0.5702f, -0.2968f, -0.3537f, 0.6795f});
}

TEST_F(RendererTest, TheLaptopIsVisibleInTheEscapeRoomAndLightsUp) {
  open(gameScenes());
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(facingTheDesk());
  frames(2);
  auto screen = window_->drawList().find("Mesh", "Room/Laptop_white_off/Screen_off");
  ASSERT_EQ(screen.size(), 1u);
  Rect r = screen[0]->rect;
  EXPECT_GT(r.w, 60);
  EXPECT_TRUE(Rect({0, 0, 720, 1280}).contains(centreOf(r)));
  auto before = window_->grab(*engine_);

  GameObject* laptop = engine_->find("Room/Laptop_white_off");
  laptop->setActive(false);
  auto without = window_->grab(*engine_);
  EXPECT_GT(difference(before, without, r, window_->view()), 0.03f);  // it covers what is behind it
  laptop->setActive(true);

  // The right password swaps the dark screen for the glowing photo.
  engine_->findAny("Room/Laptop_white_off/Screen_off")->setActive(false);
  engine_->findAny("Room/Laptop_white_off/Screen_on")->setActive(true);
  auto lit = window_->grab(*engine_);
  Rect inner{r.x + r.w * 0.3f, r.y + r.h * 0.3f, r.w * 0.4f, r.h * 0.4f};
  EXPECT_GT(brightest(lit, inner, window_->view()), brightest(before, inner, window_->view()) + 0.5f);
}

// The window's phone starts as a player holds one, upright and straight ahead, so the
// room opens on its door and walls, not on the unlit floor under the camera.
TEST_F(RendererTest, TheEscapeRoomOpensOnTheDoorAtTheWindowsStartingAttitude) {
  open(gameScenes());
  if (IsSkipped()) return;
  load("03.Puzzle");
  frames(2);
  auto door = window_->drawList().find("Mesh", "Room/Door/Panel");
  ASSERT_EQ(door.size(), 1u);
  EXPECT_TRUE(Rect({0, 0, 720, 1280}).contains(centreOf(door[0]->rect)));
  EXPECT_GT(door[0]->rect.h, 300);  // seen from the room's middle, not at a slant
  // The door's brass handle catches the dim light.
  EXPECT_GT(brightest(window_->grab(*engine_), door[0]->rect, window_->view()), 0.3f);
}

TEST_F(RendererTest, ATapAtTheLaptopsProjectedCentreOpensIt) {
  open(gameScenes());
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(facingTheDesk());
  frames(10);
  for (int i = 0; i < 3; ++i) {  // the opening lines, tapped on
    auto box = window_->drawList().find("SayBox");
    ASSERT_EQ(box.size(), 1u) << i;
    click(centreOf(box[0]->rect));
    frames(2);
  }
  ASSERT_TRUE(window_->drawList().find("SayBox").empty());
  auto base = window_->drawList().find("Mesh", "Room/Laptop_white_off/Base");
  ASSERT_EQ(base.size(), 1u);
  click(centreOf(base[0]->rect));
  frames(2);
  auto box = window_->drawList().find("SayBox");
  ASSERT_EQ(box.size(), 1u);
  EXPECT_EQ(box[0]->text, "꺼져 있던 노트북이 저절로 켜진다. 이름을 입력하라는 칸이 깜빡인다.");
}

// The roulette's pictures as drawn: each slot is its item's picture turned with the board.
struct ItemPicture {
  std::string path;
  int w = 0, h = 0;
  std::vector<std::uint8_t> rgba;
  Color at(float u, float v) const {
    int x = std::clamp(static_cast<int>(u * w), 0, w - 1), y = std::clamp(static_cast<int>(v * h), 0, h - 1);
    const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1};
  }
};

ItemPicture loadPicture(const std::string& path) {
  ItemPicture out;
  out.path = path;
  SDL_Surface* s = IMG_Load(path.c_str());
  if (!s) return out;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(s);
  out.w = rgba->w, out.h = rgba->h;
  out.rgba.resize(static_cast<std::size_t>(out.w) * out.h * 4);
  for (int y = 0; y < out.h; ++y)
    std::memcpy(&out.rgba[static_cast<std::size_t>(y) * out.w * 4], static_cast<std::uint8_t*>(rgba->pixels) + y * rgba->pitch,
                static_cast<std::size_t>(out.w) * 4);
  SDL_FreeSurface(rgba);
  return out;
}

// How far the frame inside a square (centre, side, turned by `angle`) is from a picture (0..1).
float mismatch(const SdlWindow::Picture& p, const CanvasView& v, Vec2 centre, float side, float angle,
               const ItemPicture& item) {
  float sum = 0;
  int n = 0;
  float cs = std::cos(angle), sn = std::sin(angle);
  for (float u = 0.04f; u < 1; u += 0.06f)
    for (float w = 0.04f; w < 1; w += 0.06f, ++n) {
      float dx = (u - 0.5f) * side, dy = (w - 0.5f) * side;
      Color c = p.at({centre.x + dx * cs + dy * sn, centre.y - dx * sn + dy * cs}, v);
      Color want = item.at(u, w);
      sum += (std::abs(c.r - want.r) + std::abs(c.g - want.g) + std::abs(c.b - want.b)) / 3;
    }
  return sum / n;
}

TEST_F(RendererTest, TheWheelTurnsOnScreenAndThePictureUnderThePointerIsTheResultForEverySeed) {
  std::vector<ItemPicture> items;
  for (int i = 0; i < 6; ++i)
    items.push_back(loadPicture((gameScenes()[0] / "assets/roulette" / ("item" + std::to_string(i) + ".png")).string()));
  for (auto& i : items) ASSERT_FALSE(i.rgba.empty()) << i.path;
  const Vec2 hub{360, 640};
  const Rect wheel{100, 380, 520, 520};
  for (std::uint64_t seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    open(gameScenes(), seed, false);  // frames run headless; the window draws only the grabs
    if (IsSkipped()) return;
    ASSERT_TRUE(engine_->loadSceneNow("00.Roulette"));
    frames(2);
    const CanvasView& v = window_->view();
    auto still = window_->grab(*engine_);
    // The result display is not a plain rectangle before there is a result.
    EXPECT_TRUE(window_->drawList().find("Fill", "Canvas/ResultSlot").empty());
    EXPECT_TRUE(window_->drawList().find("Image", "Canvas/ResultSlot").empty());

    auto* roulette = engine_->find("Roulette")->getComponent<Roulette>();
    roulette->RouletteButton();
    frames(125);  // the two seconds' wait, then a few frames of turning
    auto spinning = window_->grab(*engine_);
    EXPECT_GT(difference(still, spinning, wheel, v), 0.02f);

    GameObject* shown = engine_->findAny("Canvas/ResultSlot");
    for (int i = 0; i < 2000 && !shown->activeInHierarchy(); ++i) engine_->step();
    ASSERT_TRUE(shown->activeInHierarchy());
    auto stopped = window_->grab(*engine_);

    // Where the slots are now: the board's turn about the hub (counter-clockwise on screen).
    Vec3 x = engine_->find("Canvas/Board")->transform.rotation.rotate({1, 0, 0});
    float angle = std::atan2(x.y, x.x);
    const Vec2 pointer{360, 1280 - 900};  // the arrow's position, y up
    int nearest = -1;
    float best = 1e9f;
    Vec2 nearestCentre;
    for (int j = 0; j < 6; ++j) {
      Rect r = engine_->find("Canvas/Board/Slot" + std::to_string(j))->transform.rect;
      Vec2 d = centreOf(r) - hub;
      Vec2 c{hub.x + d.x * std::cos(angle) + d.y * std::sin(angle), hub.y - d.x * std::sin(angle) + d.y * std::cos(angle)};
      if ((c - pointer).length() < best) best = (c - pointer).length(), nearest = j, nearestCentre = c;
    }
    ASSERT_GE(nearest, 0);
    // The picture drawn there, turned with the wheel, is the result's picture.
    std::string result = shown->getComponent<Image>()->sprite.path;
    int drawnItem = -1;
    float bestFit = 1e9f;
    for (int i = 0; i < 6; ++i) {
      float m = mismatch(stopped, v, nearestCentre, 80, angle, items[static_cast<std::size_t>(i)]);
      if (m < bestFit) bestFit = m, drawnItem = i;
    }
    EXPECT_LT(bestFit, 0.08f);
    EXPECT_EQ("assets/roulette/item" + std::to_string(drawnItem) + ".png", result);
    // And the result display shows that picture upright.
    Rect display = shown->transform.rect;
    EXPECT_LT(mismatch(stopped, v, centreOf(display), display.w, 0, items[static_cast<std::size_t>(drawnItem)]), 0.08f);
  }
}

}  // namespace
}  // namespace horror
