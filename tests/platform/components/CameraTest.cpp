#include <gtest/gtest.h>

#include "support/TestEngine.h"
#include "platform/components/Camera.h"

namespace horror {
namespace {

using test::engineWith;

// The 2D scenes' camera: orthographic, 5 units to the top edge, 10 units back.
// On the 720 x 1280 screen a world unit is 128 pixels, the origin at the centre.
TEST(CameraTest, OrthographicProjectionAndBounds) {
  auto e = engineWith(R"({"objects":[
    {"name":"Cam","position":[0,0,-10],"components":[{"type":"Camera","orthographicSize":5}]}]})");
  e->step();
  Camera* cam = Camera::main(*e);
  ASSERT_NE(cam, nullptr);
  struct Case {
    Vec3 world;
    Vec2 canvas;
  } cases[] = {{{0, 0, 0}, {360, 640}}, {{1, 0, 0}, {488, 640}}, {{0, 1, 0}, {360, 512}}, {{-2.8125f, -5, 3}, {0, 1280}}};
  for (auto& c : cases) {
    Vec3 s = cam->worldToScreen(c.world);
    Vec2 got = screenToCanvas(*e, {s.x, s.y});
    EXPECT_NEAR(got.x, c.canvas.x, 1e-3f);
    EXPECT_NEAR(got.y, c.canvas.y, 1e-3f);
    EXPECT_GT(s.z, 0);
    Vec3 back = cam->screenToWorld(canvasToScreen(*e, c.canvas), 10);
    EXPECT_NEAR(back.x, c.world.x, 1e-3f);
    EXPECT_NEAR(back.y, c.world.y, 1e-3f);
  }
  Vec3 square[] = {{-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}};
  auto r = cam->canvasBounds(square);
  ASSERT_TRUE(r);
  EXPECT_NEAR(r->x, 296, 1e-3f);
  EXPECT_NEAR(r->y, 576, 1e-3f);
  EXPECT_NEAR(r->w, 128, 1e-3f);
  // Cut to the canvas at the right edge; none when wholly off it or behind the camera.
  Vec3 edge[] = {{2.5f, 0, 0}, {3.5f, 1, 0}};
  r = cam->canvasBounds(edge);
  ASSERT_TRUE(r);
  EXPECT_NEAR(r->x + r->w, 720, 1e-3f);
  Vec3 off[] = {{4, 0, 0}, {5, 1, 0}};
  EXPECT_FALSE(cam->canvasBounds(off));
  Vec3 behind[] = {{0, 0, -20}, {1, 1, -20}};
  EXPECT_FALSE(cam->canvasBounds(behind));
}

// A perspective camera turned to the right (yaw 90° about y) sees +x ahead.
TEST(CameraTest, PerspectiveTurnedCamera) {
  auto e = engineWith(R"({"objects":[
    {"name":"Cam","rotation":[0,0.7071068,0,0.7071068],"components":[{"type":"Camera","orthographic":false,"fieldOfView":90}]}]})");
  e->step();
  Camera* cam = Camera::main(*e);
  ASSERT_NE(cam, nullptr);
  Vec3 ahead = cam->worldToScreen({4, 0, 0});
  EXPECT_NEAR(ahead.x, 360, 1e-2f);
  EXPECT_NEAR(ahead.y, 640, 1e-2f);
  EXPECT_NEAR(ahead.z, 4, 1e-4f);
  // At 90°, a point as high as it is far is at the top edge.
  EXPECT_NEAR(cam->worldToScreen({4, 4, 0}).y, 1280, 1e-2f);
  EXPECT_LT(cam->worldToScreen({-4, 0, 0}).z, 0);
  Ray r = cam->screenRay({360, 640});
  EXPECT_NEAR(r.direction.x, 1, 1e-4f);
  EXPECT_NEAR(r.origin.x, cam->nearClipPlane, 1e-4f);
}

}  // namespace
}  // namespace horror
