#include <gtest/gtest.h>

#include "support/TestEngine.h"
#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneLoader.h"
#include "platform/backends/box2d/Collider2D.h"
#include "platform/backends/box2d/PhysicsWorld2D.h"
#include "platform/backends/physics3d/Collider3D.h"
#include "platform/backends/physics3d/PhysicsWorld3D.h"
#include "platform/components/Camera.h"

namespace horror {
namespace {

// Counts the contacts its object hears of, by kind.
class ContactProbe : public Component {
 public:
  int enters = 0, stays = 0, triggers = 0, taps = 0;
  void onTap() override { ++taps; }
  void onContactEnter(const Contact& c) override { ++enters, triggers += c.trigger; }
  void onContactStay(const Contact&) override { ++stays; }
};
HORROR_COMPONENT(ContactProbe) {}

using test::engineWith;

Shape3D box(Vec3 c, Vec3 half, Quat r = {}) {
  Shape3D s;
  s.centre = c;
  s.half = half;
  s.axes[0] = r.rotate({1, 0, 0});
  s.axes[1] = r.rotate({0, 1, 0});
  s.axes[2] = r.rotate({0, 0, 1});
  return s;
}
Shape3D sphere(Vec3 c, float r) {
  Shape3D s;
  s.kind = Shape3D::Kind::Sphere;
  s.centre = c;
  s.radius = r;
  return s;
}

TEST(Physics3DTest, OverlapTable) {
  Quat turn45 = Quat::fromAxisAngle({0, 0, 1}, 0.785398f);
  struct Case {
    const char* what;
    Shape3D a, b;
    bool overlap;
  } cases[] = {
      {"boxes apart", box({0, 0, 0}, {1, 1, 1}), box({2.1f, 0, 0}, {1, 1, 1}), false},
      {"boxes touching faces", box({0, 0, 0}, {1, 1, 1}), box({1.9f, 0, 0}, {1, 1, 1}), true},
      // A 45° box reaches sqrt(2) along x: it hits a box whose face is at 1.3.
      {"turned box corner", box({0, 0, 0}, {1, 1, 1}, turn45), box({2.3f, 0, 0}, {1, 1, 1}), true},
      {"turned box clear", box({0, 0, 0}, {1, 1, 1}, turn45), box({2.5f, 0, 0}, {1, 1, 1}), false},
      {"spheres", sphere({0, 0, 0}, 1), sphere({0, 1.9f, 0}, 1), true},
      {"sphere near box corner", box({0, 0, 0}, {1, 1, 1}), sphere({1.6f, 1.6f, 0}, 0.8f), false},
      {"sphere on box face", box({0, 0, 0}, {1, 1, 1}), sphere({1.5f, 0, 0}, 0.6f), true},
  };
  for (auto& c : cases) {
    EXPECT_EQ(overlaps(c.a, c.b), c.overlap) << c.what;
    EXPECT_EQ(overlaps(c.b, c.a), c.overlap) << c.what << " (swapped)";
  }
}

TEST(Physics3DTest, RayDistanceTable) {
  Quat turn45 = Quat::fromAxisAngle({0, 1, 0}, 0.785398f);
  struct Case {
    const char* what;
    Shape3D s;
    Vec3 origin, direction;
    std::optional<float> distance;
  } cases[] = {
      {"box ahead", box({0, 0, 5}, {1, 1, 1}), {0, 0, 0}, {0, 0, 1}, 4.0f},
      {"box behind", box({0, 0, -5}, {1, 1, 1}), {0, 0, 0}, {0, 0, 1}, std::nullopt},
      {"box beside", box({1.5f, 0, 5}, {1, 1, 1}), {0, 0, 0}, {0, 0, 1}, std::nullopt},
      {"box edge grazed", box({0.99f, 0, 5}, {1, 1, 1}), {0, 0, 0}, {0, 0, 1}, 4.0f},
      // Turned 45° about y, its corner points at the ray: sqrt(2) nearer than the face.
      {"turned box corner", box({0, 0, 5}, {1, 1, 1}, turn45), {0, 0, 0}, {0, 0, 1}, 5 - 1.41421f},
      {"inside a box", box({0, 0, 0}, {1, 1, 1}), {0.5f, 0, 0}, {1, 0, 0}, 0.0f},
      {"ray along a face plane, outside", box({0, 2, 5}, {1, 1, 1}), {0, 0.5f, 0}, {0, 0, 1}, std::nullopt},
      {"sphere ahead", sphere({0, 0, 5}, 1), {0, 0, 0}, {0, 0, 1}, 4.0f},
      {"sphere missed", sphere({0, 1.1f, 5}, 1), {0, 0, 0}, {0, 0, 1}, std::nullopt},
      {"sphere behind", sphere({0, 0, -5}, 1), {0, 0, 0}, {0, 0, 1}, std::nullopt},
      {"inside a sphere", sphere({0, 0, 0}, 1), {0, 0, 0.5f}, {0, 0, 1}, 0.0f},
  };
  for (auto& c : cases) {
    auto d = rayDistance(c.s, c.origin, c.direction);
    ASSERT_EQ(d.has_value(), c.distance.has_value()) << c.what;
    if (d) {
      EXPECT_NEAR(*d, *c.distance, 1e-4f) << c.what;
    }
  }
}

// A perspective camera at the origin looking along +z; the nearest shape on the
// ray through a canvas point takes the tap, a control over it first, the 2D world last.
TEST(Physics3DTest, TapsReachTheNearestShapeThroughTheCamera) {
  auto e = engineWith(R"({"objects":[
    {"name":"Cam","tag":"MainCamera","components":[{"type":"Camera","orthographic":false,"fieldOfView":60}]},
    {"name":"Near","position":[0,0,3],"components":[{"type":"BoxCollider3D"},{"type":"ContactProbe"}]},
    {"name":"Far","position":[0,0,6],"scale":[4,4,1],"components":[{"type":"BoxCollider3D"},{"type":"ContactProbe"}]},
    {"name":"Ball","position":[1.5,0,4],"components":[{"type":"SphereCollider3D","radius":0.5}]},
    {"name":"Flat","components":[{"type":"BoxCollider2D","size":[1,1]},{"type":"ContactProbe"}]},
    {"name":"Canvas","children":[{"name":"Bar","rect":[0,590,300,100],"components":[{"type":"Image"},{"type":"Button"}]}]}]})");
  e->step();
  Camera* cam = Camera::main(*e);
  ASSERT_NE(cam, nullptr);
  auto tapAt = [&](Vec3 world) {
    Vec3 s = cam->worldToScreen(world);
    Vec2 c = screenToCanvas(*e, {s.x, s.y});
    auto* world3 = e->service<PhysicsWorld3D>();
    EXPECT_NE(world3, nullptr);
    return world3->pick(*e, c);
  };
  EXPECT_EQ(tapAt({0, 0, 3}), e->find("Near"));           // in front of Far
  EXPECT_EQ(tapAt({1.5f, 1.5f, 6}), e->find("Far"));      // beside Near
  EXPECT_EQ(tapAt({1.5f, 0, 4}), e->find("Ball"));  // in front of Far
  EXPECT_EQ(tapAt({0, 3.4f, 6}), nullptr);                // above everything
  // The screen point of a world point comes back as a ray through it.
  Vec3 s = cam->worldToScreen({1, 2, 8});
  Ray r = cam->screenRay({s.x, s.y});
  Vec3 onRay = r.at((Vec3{1, 2, 8} - r.origin).length());
  EXPECT_NEAR(onRay.x, 1, 1e-3f);
  EXPECT_NEAR(onRay.y, 2, 1e-3f);
  // Through the engine's taps: a control over the shape blocks, then the 3D shape
  // comes before the 2D one under the same point.
  auto* probe = e->find("Near")->getComponent<ContactProbe>();
  Vec3 centre = cam->worldToScreen({0, 0, 3});
  EXPECT_NEAR(screenToCanvas(*e, {centre.x, centre.y}).x, 360, 1e-3f);
  e->input().queueTapAt({360, 640});
  e->step();
  EXPECT_EQ(probe->taps, 1);
  EXPECT_EQ(e->find("Flat")->getComponent<ContactProbe>()->taps, 0);
  e->input().queueTapAt({250, 640});  // on the bar, over the box's left edge
  e->step();
  EXPECT_EQ(probe->taps, 1);
}

TEST(Physics3DTest, EnterThenStayOnlyWithABody) {
  auto e = engineWith(R"({"objects":[
    {"name":"Cam","components":[{"type":"Rigidbody3D"},{"type":"BoxCollider3D"},{"type":"ContactProbe"}]},
    {"name":"Wall","position":[0.5,0,0],"components":[{"type":"BoxCollider3D","isTrigger":true},{"type":"ContactProbe"}]},
    {"name":"Floor","position":[0.5,0.5,0],"components":[{"type":"BoxCollider3D"},{"type":"ContactProbe"}]}]})");
  for (int i = 0; i < 6; ++i) e->step();  // 5 physics steps
  auto* wall = e->find("Wall")->getComponent<ContactProbe>();
  auto* floor = e->find("Floor")->getComponent<ContactProbe>();
  EXPECT_EQ(wall->enters, 1);
  EXPECT_EQ(wall->triggers, 1);
  EXPECT_EQ(wall->stays, 4);
  EXPECT_EQ(floor->enters, 1);  // with the camera only: static shapes never meet each other
  EXPECT_EQ(e->find("Cam")->getComponent<ContactProbe>()->enters, 2);
}

TEST(Physics2DTest, ContactsPointQueryAndSelfWiring) {
  auto e = engineWith(R"({"objects":[
    {"name":"Ball","position":[0,1,0],"components":[{"type":"Rigidbody2D"},{"type":"CircleCollider2D","radius":0.25},{"type":"ContactProbe"}]},
    {"name":"Ground","tag":"Wall","components":[{"type":"BoxCollider2D","size":[10,1]},{"type":"ContactProbe"}]},
    {"name":"Zone","position":[0,0.9,0],"components":[{"type":"BoxCollider2D","size":[1,0.2],"isTrigger":true}]}]})");
  ASSERT_NE(PhysicsWorld2D::find(*e), nullptr);  // added by the first 2D component
  auto& world = *PhysicsWorld2D::find(*e);
  EXPECT_EQ(&world.overlapPoint({0, 0.9f})->gameObject(), e->find("Zone"));  // the latest on top
  EXPECT_EQ(&world.overlapPoint({3, 0})->gameObject(), e->find("Ground"));
  EXPECT_EQ(world.overlapPoint({3, 3}), nullptr);
  for (int i = 0; i < 120; ++i) e->step();
  auto* ball = e->find("Ball")->getComponent<ContactProbe>();
  EXPECT_EQ(ball->enters, 2);  // the zone, then the ground
  EXPECT_EQ(ball->triggers, 1);
  EXPECT_GT(ball->stays, 10);  // resting on the ground
  EXPECT_NEAR(e->find("Ball")->transform.position.y, 0.75f, 0.02f);
}

}  // namespace
}  // namespace horror
