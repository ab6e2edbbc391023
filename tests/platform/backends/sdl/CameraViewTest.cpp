// The view through the camera in the window: the camera's picture behind the scene,
// the dark backdrop back once the pictures stop, and what stands under a tracked image
// target drawn on the tag. The video is the printed page of Tag_01 filmed hand-held
// (tag_video printed, made here with its true tag corners per frame); a cyan mark on
// the ghost's centre is found in the drawn pixels and compared with where the true
// corners put the tag's centre on the screen.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/backends/opencv/CameraSystem.h"
#include "platform/components/ImageTarget.h"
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

}  // namespace
}  // namespace horror
