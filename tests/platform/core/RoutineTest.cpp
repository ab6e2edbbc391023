/*
 * Checks how coroutines started through a component are resumed, stopped and ended. Ticker's
 * routines write to its log around their waits, and the fixture hands each test an engine that has
 * already played one frame. The tests start routines, step the engine and compare the log, so both
 * the frame numbers and the order of entries matter. The last test stands apart and checks the
 * ranges Random draws from.
 */
#include <gtest/gtest.h>

#include "support/TestEngine.h"

namespace horror::test {
namespace {

// Records what its routines do, frame by frame.
class Ticker : public Component {
 public:
  std::vector<std::string> log;
  bool flag = false;
  Async<int> request;

  Routine Seconds(double s) {
    log.push_back("begin@" + std::to_string(engine().frameCount()));
    co_await Wait::seconds(s);
    log.push_back("after@" + std::to_string(engine().frameCount()));
  }
  // Logs before each wait, so Frames(3, "a") writes a0 at the start, a1 and a2 in the next two
  // frames, and needs one more frame to end. The name is taken by value because the coroutine uses
  // it after its caller's temporary is gone.
  Routine Frames(int n, std::string name) {
    for (int i = 0; i < n; ++i) {
      log.push_back(name + std::to_string(i));
      co_await Wait::nextFrame();
    }
  }
  Routine Until() {
    co_await Wait::until([this] { return flag; });
    log.push_back("flag@" + std::to_string(engine().frameCount()));
  }
  Routine Request() {
    const int& v = co_await request;
    log.push_back("answer " + std::to_string(v));
  }
};

class Routines : public ::testing::Test {
 protected:
  void SetUp() override {
    GameObject& o = engine->createObject("T");
    ticker = &o.addComponent<Ticker>();
    engine->step();  // frame 1
  }
  std::unique_ptr<Engine> engine = makeEngine();
  Ticker* ticker = nullptr;
};

TEST_F(Routines, FirstStepRunsAtOnceThenSecondsOnTheVirtualClock) {
  ticker->startRoutine(ticker->Seconds(0.1));  // 6 frames of 1/60 s
  EXPECT_EQ(ticker->log, (std::vector<std::string>{"begin@1"}));
  // Started in frame 1, the wait is one frame short in frame 6 and ends in frame 7.
  steps(*engine, 5);
  EXPECT_EQ(ticker->log.size(), 1u);
  engine->step();
  EXPECT_EQ(ticker->log.back(), "after@7");
}

TEST_F(Routines, ZeroSecondsWaitsOneFrame) {
  ticker->startRoutine(ticker->Seconds(0));
  engine->step();
  EXPECT_EQ(ticker->log.back(), "after@2");
}

TEST_F(Routines, SeveralRunSideBySideAndConditionsAndRequestsResume) {
  ticker->startRoutine(ticker->Frames(3, "a"));
  ticker->startRoutine(ticker->Frames(2, "b"));
  ticker->startRoutine(ticker->Until());
  ticker->startRoutine(ticker->Request());
  steps(*engine, 2);
  // Starting writes a0 and b0, frame 2 adds a1 and b1, and frame 3 adds a2 while b ends. Within a
  // frame, routines resume in the order they were started.
  EXPECT_EQ(ticker->log, (std::vector<std::string>{"a0", "b0", "a1", "b1", "a2"}));
  ticker->flag = true;
  ticker->request.complete(42);  // as a worker thread would
  engine->step();
  EXPECT_EQ(ticker->log[5], "flag@4");
  EXPECT_EQ(ticker->log[6], "answer 42");
  // Frame 4 also resumed a after its last entry, so it has ended too.
  EXPECT_EQ(ticker->gameObject().routines().count(), 0u);
}

TEST_F(Routines, DeactivationEndsEveryRoutineForGood) {
  auto id = ticker->startRoutine(ticker->Frames(100, "x"));
  EXPECT_TRUE(ticker->isRoutineRunning(id));
  ticker->gameObject().setActive(false);
  EXPECT_FALSE(ticker->isRoutineRunning(id));
  ticker->gameObject().setActive(true);
  steps(*engine, 3);
  EXPECT_EQ(ticker->log, (std::vector<std::string>{"x0"}));
}

TEST_F(Routines, StopOneLeavesTheOthers) {
  auto a = ticker->startRoutine(ticker->Frames(5, "a"));
  ticker->startRoutine(ticker->Frames(5, "b"));
  // a0 was already logged inside startRoutine, so stopping prevents a1 and what follows.
  ticker->stopRoutine(a);
  steps(*engine, 1);
  EXPECT_EQ(ticker->log, (std::vector<std::string>{"a0", "b0", "b1"}));
}

TEST(RandomRanges, IntegerExcludesMaxFloatIncludesBothEnds) {
  Random r(7);
  bool sawMin = false;
  for (int i = 0; i < 2000; ++i) {
    int v = r.range(0, 4);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 4);
    // The bounds would also hold if 0 were never drawn, so the minimum has to turn up.
    sawMin |= v == 0;
  }
  EXPECT_TRUE(sawMin);
  EXPECT_EQ(r.range(3, 3), 3);
  for (int i = 0; i < 2000; ++i) {
    // Floats between 1 and 2 lie one epsilon apart, so this range holds just five values and
    // rounding past an end would soon show.
    float f = r.range(1.0f, 1.0f + 4 * std::numeric_limits<float>::epsilon());
    ASSERT_GE(f, 1.0f);
    ASSERT_LE(f, 1.0f + 4 * std::numeric_limits<float>::epsilon());
  }
}

}  // namespace
}  // namespace horror::test
