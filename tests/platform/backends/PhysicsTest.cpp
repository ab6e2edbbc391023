#include <gtest/gtest.h>

#include "support/TestEngine.h"
#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneLoader.h"
#include "platform/backends/box2d/Collider2D.h"
#include "platform/backends/box2d/PhysicsWorld2D.h"
#include "platform/backends/physics3d/Collider3D.h"

namespace horror {
namespace {

// Counts the contacts its object hears of, by kind.
class ContactProbe : public Component {
 public:
  int enters = 0, stays = 0, triggers = 0;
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
