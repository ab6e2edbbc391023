// Dragging a world object with the mouse in the window, as a finger on the phone.
#include <gtest/gtest.h>

#include "support/TestEngine.h"
#include "support/WindowFixture.h"
#include "platform/core/WorldTransform.h"

namespace horror {
namespace {

class WindowDragTest : public test::WindowFixture {};

// An orthographic camera 5 units high: a world unit is 128 canvas pixels and the
// plank at (0, 0) covers the canvas square 296..424 around the centre.
constexpr const char* kPlank = R"({"objects":[
  {"name":"Cam","tag":"MainCamera","position":[0,0,-10],"components":[{"type":"Camera"}]},
  {"name":"Plank","components":[{"type":"Rigidbody2D","bodyType":"kinematic"},{"type":"BoxCollider2D","size":[1,1]},
    {"type":"SpriteRenderer","size":[1,1]},{"type":"MultiDrag"}]}]})";

TEST_F(WindowDragTest, ThePlankFollowsTheMouseAndGoesBackWhenLetGo) {
  test::loadText(*engine_, kPlank);
  frames(2);
  GameObject* plank = engine_->find("Plank");
  ASSERT_NE(plank, nullptr);
  click({360, 640}, true, false);
  for (float x = 380; x <= 520; x += 20) motion({x, 640});
  frames(2);
  EXPECT_NEAR(worldPosition(*plank).x, 160 / 128.0f, 0.05f);
  EXPECT_NEAR(worldPosition(*plank).y, 0, 0.05f);
  click({520, 640}, false, true);
  EXPECT_NEAR(worldPosition(*plank).x, 0, 1e-4f);
}

}  // namespace
}  // namespace horror
