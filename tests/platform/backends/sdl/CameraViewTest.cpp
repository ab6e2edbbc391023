// The view through the camera in the window: the camera's picture behind the scene,
// the dark backdrop back once the pictures stop, and what stands under a tracked image
// target drawn on the tag. The video is the printed page of Tag_01 filmed hand-held
// (tag_video printed, made here with its true tag corners per frame); a cyan mark on
// the ghost's centre is found in the drawn pixels and compared with where the true
// corners put the tag's centre on the screen. On a screen of another shape than the
// canvas a made-up picture (a gradient, a magenta tag) fills the bands as well.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/backends/opencv/CameraSystem.h"
#include "platform/components/ArTargetSystem.h"
#include "platform/components/ImageTarget.h"
#include "platform/components/ui/Image.h"
#include "platform/render/TagPlane.h"
#include "platform/services/ArTracker.h"
#include "platform/services/CameraPicture.h"
#include "platform/simulated/SimulatedArTracker.h"
#include "support/PrintedTagVideo.h"
#include "support/WindowFixture.h"

namespace horror {
namespace {

namespace fs = std::filesystem;

class CameraViewTest : public test::WindowFixture {};

bool cyan(const std::uint8_t* p) { return p[0] < 60 && p[1] > 200 && p[2] > 200; }
bool magenta(const std::uint8_t* p) { return p[0] > 200 && p[1] < 60 && p[2] > 200; }

// A tracker that sees its tags where it is told, on the picture it is told.
class PosedTracker : public SimulatedArTracker {
 public:
  TagPose posed;
  std::optional<TagPose> pose(const std::string& target) const override {
    if (!tracked(target)) return std::nullopt;
    return posed;
  }
};

TEST_F(CameraViewTest, TheGhostIsDrawnOnTheTagOverTheCameraPicture) {
  const test::PrintedTagVideo& video = test::printedTagVideo();
  ASSERT_TRUE(video.error.empty()) << video.error;
  ASSERT_GT(video.truth.size(), 150u);
  installSimulatedArTracker(*engine_);  // as the game starts: the camera takes over later
  load("CameraTag");
  // Without a camera the scene is as authored: the backdrop, no camera picture.
  EXPECT_TRUE(window_->drawList().find("Camera").empty());
  EXPECT_EQ(window_->drawList().find("Fill", "Canvas/Backdrop").size(), 1u);

  engine_->settings().set("camera_fov", "40");  // the filming camera's 66° across the height of 720 × 1280
  installCamera(*engine_, video.file.string());
  const CanvasView& view = window_->view();
  int tracked = 0, drawnGood = 0, pixelsChecked = 0, pixelsGood = 0;
  double worst = 0;
  for (int step = 0; step < 5.4 * 60; ++step) {
    frames(1);
    auto* picture = engine_->service<CameraPicture>();
    ASSERT_NE(picture, nullptr);
    if (!picture->live(engine_->clock().time())) continue;
    EXPECT_EQ(window_->drawList().find("Camera").size(), 1u);
    EXPECT_TRUE(window_->drawList().find("Fill", "Canvas/Backdrop").empty()) << "the backdrop must give way";
    auto ghost = window_->drawList().find("Image", "Target/Ghost");
    if (ghost.empty() || ghost[0]->quad.size() != 4) continue;
    auto it = video.truth.find(picture->index());
    ASSERT_NE(it, video.truth.end()) << "frame " << picture->index();
    // The true corners in the picture shown (the video scaled to 640 px wide), then on the canvas.
    std::array<Vec2, 4> truth;
    for (int i = 0; i < 4; ++i) {
      Vec2 p{(it->second[i].x + 0.5f) * picture->width() / float(test::PrintedTagVideo::kWidth), (it->second[i].y + 0.5f) * picture->height() / float(test::PrintedTagVideo::kHeight)};
      truth[i] = pictureToCanvas(p, picture->width(), picture->height());
    }
    Vec2 want = *diagonalsMeet(truth);
    std::array<Vec2, 4> drawnQuad{ghost[0]->quad[0], ghost[0]->quad[1], ghost[0]->quad[2], ghost[0]->quad[3]};
    Vec2 drawn = *diagonalsMeet(drawnQuad);
    ++tracked;
    double off = (drawn - want).length();
    worst = std::max(worst, off);
    drawnGood += off <= 3;
    if (step % 6 == 0) {
      // The mark in the pixels: its centroid, canvas pixels.
      auto p = window_->grab();
      double sx = 0, sy = 0;
      int n = 0;
      for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
          if (cyan(&p.rgba[(static_cast<std::size_t>(y) * p.width + x) * 4])) sx += x + 0.5, sy += y + 0.5, ++n;
      ASSERT_GT(n, 0) << "the mark is not drawn at step " << step;
      Vec2 seen{static_cast<float>(sx / n / view.scale), static_cast<float>(sy / n / view.scale)};
      ++pixelsChecked;
      pixelsGood += (seen - want).length() <= 3;
      if (pixelsChecked == 20) {
        // One frame for a person to look at: the camera's picture, the ghost on the tag.
        fs::path png = video.dir / "camera_view.png";
        if (auto err = window_->capture(png)) ADD_FAILURE() << *err;
        else std::printf("capture: %s (frame %ld)\n", png.c_str(), picture->index());
      }
    }
  }
  std::printf("tracked frames drawn %d; ghost centre within 3 px of the tag's: %d (worst %.1f px); mark in the "
              "pixels within 3 px: %d of %d\n",
              tracked, drawnGood, worst, pixelsGood, pixelsChecked);
  EXPECT_GT(tracked, 100) << "the tag is in view for 4 s of the video";
  EXPECT_GE(drawnGood, tracked * 95 / 100);
  EXPECT_GE(pixelsGood, pixelsChecked * 95 / 100);

  // The video has ended: the source is gone and the backdrop is back.
  frames(60);
  EXPECT_TRUE(window_->drawList().find("Camera").empty());
  EXPECT_EQ(window_->drawList().find("Fill", "Canvas/Backdrop").size(), 1u);
}

TEST_F(CameraViewTest, OnATallOrWideScreenThePictureFillsTheBandsUnstretchedAndTheMarkStaysOnTheTag) {
  // A portrait camera's 3:4: a gradient that is nowhere black, with a magenta tag of 59 texels on it.
  constexpr int kW = 480, kH = 640;
  auto tracker = std::make_shared<PosedTracker>();
  tracker->posed.frameWidth = kW, tracker->posed.frameHeight = kH;
  engine_->provide<ArTracker>(tracker);
  engine_->addSystem(std::make_shared<ArTargetSystem>());
  auto picture = std::make_shared<CameraPicture>();
  engine_->provide<CameraPicture>(picture);
  load("CameraTag");
  tracker->setInView("Tag_01", true);
  // Only the small cyan mark on the tag's centre is drawn on it: the ghost would hide the tag.
  engine_->findAny("Target/Ghost")->getComponent<Image>()->color = {1, 1, 1, 0};

  struct Case {
    int w, h;
    int tagX, tagY;  // the tag's top left texel
  };
  // On a tall and on a wide screen; the last with the tag in the band above the canvas,
  // where what stands on it must not be cut at the canvas's edge.
  for (auto [w, h, tagX, tagY] : {Case{360, 780, 121, 171}, Case{600, 640, 121, 171}, Case{360, 780, 121, 0}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + ", tag at " + std::to_string(tagY));
    std::vector<std::uint8_t> rgba(kW * kH * 4, 255);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        std::uint8_t* p = &rgba[(y * kW + x) * 4];
        bool tag = x >= tagX && x < tagX + 59 && y >= tagY && y < tagY + 59;
        p[0] = tag ? 255 : static_cast<std::uint8_t>(40 + 128 * x / kW);
        p[1] = tag ? 0 : static_cast<std::uint8_t>(40 + 128 * y / kH);
        p[2] = tag ? 255 : 128;
      }
    // The tracker's corners count from texel centres; the tag's centre counts from texel corners.
    float left = tagX - 1.0f, top = tagY - 1.0f, right = tagX + 59.0f, bottom = tagY + 59.0f;
    tracker->posed.corners = {Vec2{left, top}, Vec2{right, top}, Vec2{right, bottom}, Vec2{left, bottom}};
    const float kTagX = tagX + 29.5f, kTagY = tagY + 29.5f;
    picture->set(rgba, kW, kH, engine_->clock().time());
    auto p = shaped(w, h);
    ASSERT_EQ(p.width, w);
    ASSERT_EQ(p.height, h);
    ASSERT_EQ(window_->drawList().find("Camera").size(), 1u);
    // Cover-fit to the whole window, in window pixels.
    float s = std::max(w / float(kW), h / float(kH));
    Vec2 origin{(w - kW * s) / 2, (h - kH * s) / 2};
    Vec2 tag = origin + Vec2{kTagX * s, kTagY * s};
    const CanvasView& v = window_->view();
    Vec2 tl = v.toWindow({0, 0}), br = v.toWindow({kCanvasWidth, kCanvasHeight});
    ASSERT_TRUE(tl.x >= 8 || tl.y >= 8) << "no band";
    Rect placed = window_->drawList().find("Camera")[0]->rect;
    Vec2 placedAt = v.toWindow({placed.x, placed.y});
    EXPECT_NEAR(placedAt.x, origin.x, 1);
    EXPECT_NEAR(placedAt.y, origin.y, 1);
    EXPECT_NEAR(placed.w * v.scale, kW * s, 1);
    EXPECT_NEAR(placed.h * v.scale, kH * s, 1);

    // Every band pixel is the picture where the window's cover-fit puts it.
    int outside = 0, wrong = 0;
    for (int y = 1; y < h - 1; y += 3)
      for (int x = 1; x < w - 1; x += 3) {
        if (x >= tl.x && x < br.x && y >= tl.y && y < br.y) continue;
        Vec2 t = (Vec2{x + 0.5f, y + 0.5f} - origin) * (1 / s);
        if (t.x >= tagX - 1 && t.x < tagX + 60 && t.y >= tagY - 1 && t.y < tagY + 60) continue;  // the tag
        ++outside;
        Color c = pixel(p, x, y);
        wrong += std::abs(c.r - (40 + 128 * t.x / kW) / 255) > 0.03f ||
                 std::abs(c.g - (40 + 128 * t.y / kH) / 255) > 0.03f || std::abs(c.b - 128 / 255.0f) > 0.03f;
      }
    EXPECT_GT(outside, 500);
    EXPECT_EQ(wrong, 0);

    // The tag as drawn: square as in the picture, where the cover-fit puts it, the mark on its centre.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    double mx = 0, my = 0;
    int marks = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const std::uint8_t* q = &p.rgba[(static_cast<std::size_t>(y) * w + x) * 4];
        if (magenta(q)) {
          x0 = std::min(x0, x + 0.f), y0 = std::min(y0, y + 0.f);
          x1 = std::max(x1, x + 1.f), y1 = std::max(y1, y + 1.f);
        }
        if (cyan(q)) mx += x + 0.5, my += y + 0.5, ++marks;
      }
    ASSERT_LT(x0, x1) << "the tag is not drawn";
    EXPECT_NEAR(x1 - x0, 59 * s, 2);
    EXPECT_NEAR(y1 - y0, 59 * s, 2);
    EXPECT_NEAR((x0 + x1) / 2, tag.x, 1.5);
    EXPECT_NEAR((y0 + y1) / 2, tag.y, 1.5);
    ASSERT_GT(marks, 0) << "the mark is not drawn";
    EXPECT_NEAR(mx / marks, tag.x, 1.5);
    EXPECT_NEAR(my / marks, tag.y, 1.5);
  }
}

}  // namespace
}  // namespace horror
