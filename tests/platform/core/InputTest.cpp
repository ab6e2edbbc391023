#include <gtest/gtest.h>

#include "platform/core/Input.h"

namespace horror {
namespace {

// What each frame sees of one finger when a front end queues several events of it
// between two frames (a quick mouse press and drag in the window).
TEST(InputTest, AFingersDownAndUpEachGetAFrame) {
  auto phases = [](Input& in) {
    in.latch();
    std::string out;
    for (auto& t : in.touches()) out += (out.empty() ? "" : " ") + std::to_string(t.id) + ":" +
                                        "BMSE"[static_cast<int>(t.phase)] + std::to_string(static_cast<int>(t.position.x));
    return out;
  };
  Input in;
  in.queueTouch({1, {10, 0}, TouchPhase::Began});
  in.queueTouch({1, {20, 0}, TouchPhase::Moved});
  in.queueTouch({1, {30, 0}, TouchPhase::Moved});
  in.queueTouch({2, {5, 0}, TouchPhase::Began});
  EXPECT_EQ(phases(in), "1:B10 2:B5");   // the press is seen where it happened
  EXPECT_EQ(phases(in), "1:M30 2:S5");   // then the last move of the drag
  EXPECT_EQ(phases(in), "1:S30 2:S5");   // held still
  in.queueTouch({1, {40, 0}, TouchPhase::Moved});  // replaces the held stillness
  in.queueTouch({1, {40, 0}, TouchPhase::Ended});
  in.queueTouch({1, {50, 0}, TouchPhase::Began});
  EXPECT_EQ(phases(in), "1:M40 2:S5");
  EXPECT_EQ(phases(in), "1:E40 2:S5");   // the lift has a frame of its own
  EXPECT_EQ(phases(in), "1:B50 2:S5");
}

}  // namespace
}  // namespace horror
