#include <cmath>
#include <set>

#include "support/RunFixture.h"
#include "platform/components/flowchart/Flowchart.h"
#include "platform/components/ui/Image.h"
#include "platform/components/ui/Text.h"
#include "rewards/Roulette.h"

namespace horror::test {

class RouletteTest : public RunFixture {
 protected:
  void roulette() {
    ASSERT_TRUE(engine->loadSceneNow("00.Roulette"));
    frames(1);
  }
  Roulette& wheel() { return component<Roulette>("Roulette"); }
  std::string sprite(const std::string& path) { return component<Image>(path).sprite.path; }
  // Spins and plays until the result block ran (or the spin gave up).
  void spin() {
    wheel().RouletteSpiner();
    runUntil([&] { return logged("RESULT SHOWN") || logged("에러"); }, 2000);
  }
  // The board's turn about z, degrees in [0, 360).
  double boardAngle() {
    const Quat q = engine->findAny("Canvas/Board")->transform.rotation;
    double a = 2 * std::atan2(q.z, q.w) * 180 / 3.14159265358979323846;
    return std::fmod(std::fmod(a, 360) + 360, 360);
  }
};

TEST_F(RouletteTest, EveryStartDealsTheItemsInAFreshOrder) {
  std::set<std::vector<int>> orders;
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    boot(1.0 / 60.0, seed);
    roulette();
    std::vector<int> dealt = wheel().resultIndexList();
    std::vector<int> sorted = dealt;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4, 5})) << "seed " << seed;
    for (int slot = 0; slot < 6; ++slot)
      EXPECT_EQ(sprite("Canvas/Board/Slot" + std::to_string(slot)),
                "roulette/item" + std::to_string(dealt[static_cast<std::size_t>(slot)]) + ".png");
    orders.insert(dealt);
  }
  EXPECT_GT(orders.size(), 6u);
}

TEST_F(RouletteTest, SpinStartsBetweenOneAndFiveHundredDegreesPerFrame) {
  // The first turning frame turns by the drawn speed less one frame's slow-down.
  const double keep = 1 - 2.0 / 60.0;
  double lowest = 1e9, highest = 0;
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    boot(1.0 / 60.0, seed);
    roulette();
    wheel().RouletteSpiner();
    runUntil([&] { return wheel().turned() > 0; }, 400);
    const double first = wheel().turned() / keep;
    EXPECT_GE(first, 100 - 1e-3);
    EXPECT_LE(first, 500 + 1e-3);
    lowest = std::min(lowest, first), highest = std::max(highest, first);
  }
  EXPECT_LT(lowest, 160);  // the draw covers the range, not one value
  EXPECT_GT(highest, 440);
}

TEST_F(RouletteTest, AFasterFrameRateTurnsTheWheelFurther) {
  // The same draw (same seed) at 30 and 60 frames per second: the per-frame turn is
  // not scaled by the frame time, so 60 fps travels about twice as far.
  double turned[2];
  const double deltas[2] = {1.0 / 30.0, 1.0 / 60.0};
  for (int i = 0; i < 2; ++i) {
    boot(deltas[i], 7);
    roulette();
    spin();
    turned[i] = wheel().turned();
  }
  EXPECT_NEAR(turned[1] / turned[0], 29.0 / 14.0, 0.05);
  // At 60 fps the speed falls by 1/30 a frame: the whole travel is about 29 times the drawn speed.
  EXPECT_GT(turned[1], 29 * 100 * 0.99);
  EXPECT_LT(turned[1], 29 * 500 * 1.01);
}

TEST_F(RouletteTest, NearestSlotWithinFiveHundredUnitsLowerIndexOnTies) {
  struct Case {
    std::vector<Vec2> slots;
    Vec2 pointer;
    int winner;
  };
  for (const Case& c : {Case{{{0, 100}, {0, 50}, {0, 300}}, {0, 0}, 1},
                        Case{{{10, 0}, {0, 10}, {-10, 0}}, {0, 0}, 0},   // three equally near
                        Case{{{0, 600}, {0, 40}, {0, -40}}, {0, 0}, 1},  // tie between 1 and 2
                        Case{{{0, 500}, {700, 0}}, {0, 0}, -1},          // 500 itself is too far
                        Case{{{0, 499.9f}, {700, 0}}, {0, 0}, 0}, Case{{}, {0, 0}, -1}})
    EXPECT_EQ(Roulette::nearestSlot(c.slots, c.pointer), c.winner);
}

TEST_F(RouletteTest, ResultIsTheItemUnderThePointerAfterTheBoardTurned) {
  for (std::uint64_t seed : {3u, 11u}) {
    boot(1.0 / 60.0, seed);
    roulette();
    spin();
    ASSERT_TRUE(logged("RESULT SHOWN"));
    // Slot k sits at 90 + 60k degrees on the board, the pointer straight above the centre.
    const int slot = static_cast<int>(std::lround((360 - boardAngle()) / 60)) % 6;
    const int item = wheel().resultIndexList()[static_cast<std::size_t>(slot)];
    EXPECT_TRUE(logged("I: " + std::to_string(item))) << "seed " << seed;
    EXPECT_EQ(sprite("Canvas/ResultSlot"), "roulette/item" + std::to_string(item) + ".png");
    EXPECT_EQ(wheel().targetLife, item % 3 + 1);
    EXPECT_EQ(component<Text>("Canvas/Result").text, "목숨 " + std::to_string(item % 3 + 1) + "개");
  }
}

TEST_F(RouletteTest, TheResultPictureShowsTheMomentTheResultIsDecided) {
  roulette();
  // As in the game's scene: the result display is hidden until there is a result.
  engine->findAny("Canvas/ResultSlot")->setActive(false);
  wheel().RouletteSpiner();
  ASSERT_TRUE(runUntil([&] { return logContains("I: "); }, 2000));
  EXPECT_FALSE(logged("RESULT SHOWN"));  // two seconds before the flowchart's block
  EXPECT_TRUE(engine->findAny("Canvas/ResultSlot")->activeInHierarchy());
  EXPECT_NE(sprite("Canvas/ResultSlot"), "");
}

TEST_F(RouletteTest, NoSlotNearThePointerLogsAnErrorAndKeepsThePreviousResult) {
  roulette();
  wheel().targetLife = 2;
  engine->findAny("Canvas/Arrow")->transform.position = {5000, 5000, 0};
  spin();
  EXPECT_TRUE(logged("에러"));
  frames(200);
  EXPECT_FALSE(logged("RESULT SHOWN"));
  EXPECT_EQ(wheel().targetLife, 2);
  EXPECT_EQ(component<Text>("Canvas/Result").text, "");
}

TEST_F(RouletteTest, TheSpinButtonRunsTheSpinBlock) {
  roulette();
  wheel().RouletteButton();
  EXPECT_TRUE(logged("SPIN"));
  runUntil([&] { return logged("RESULT SHOWN"); });
  EXPECT_TRUE(logged("RESULT SHOWN"));
}

}  // namespace horror::test
