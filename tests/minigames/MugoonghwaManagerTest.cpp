#include <cmath>
#include <set>

#include "MiniGameFixture.h"
#include "minigames/MugoonghwaManager.h"
#include "platform/services/Audio.h"
#include "platform/simulated/ScriptedSensors.h"

namespace horror::test {

namespace {
constexpr const char* kWarning = "<color=red><b>조심하세요!</b></color>";
constexpr const char* kNoMove = "움직이면 안됩니다!";
constexpr const char* kMove = "이제 움직이셔도 됩니다";
constexpr const char* kCaught = "거기 있었구나?";
}  // namespace

class MugoonghwaTest : public MiniGameFixture {
 protected:
  void start(std::uint64_t seed = 1) {
    boot("Mini.Mugoonghwa", seed);
    course().endTag3 = "뒤편 녹색 구령대 근처";
    accel({0, 0, -1});
    frames(1);
  }
  MugoonghwaManager& game() { return on<MugoonghwaManager>("Mugoonghwa"); }
  void accel(Vec3 v) { dynamic_cast<ScriptedAccelerometer&>(engine->accelerometer()).set(v); }
  RecordingAudio& audio() { return dynamic_cast<RecordingAudio&>(engine->audio()); }
  // Whether a source's last request was to play.
  bool playing(const std::string& source) {
    auto events = audio().record.events();
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
      if (it->rfind("play " + source + " ", 0) == 0) return true;
      if (*it == "stop " + source) return false;
    }
    return false;
  }
  std::string shown() { return text("Canvas/Game"); }
  // Plays frames until the phase text shows `want`; answers how many it took (-1: never).
  int until(const std::string& want, int limit = 2000) {
    for (int i = 0; i < limit; ++i) {
      if (shown() == want) return i;
      frames(1);
    }
    return -1;
  }
  void tapStart() {
    engine->input().queueTap(engine->find("Canvas/Start")->ref());
    frames(1);
  }
  int ons() { return flow().getIntegerVariable("ons"); }
};

TEST_F(MugoonghwaTest, TheDescriptionNamesTheCoursePlace) {
  start();
  EXPECT_EQ(text("Canvas/Des"), "술래는 뒤편 녹색 구령대 근처에 숨어 있습니다. 뒤편 녹색 구령대 근처을 찾아가세요.");
}

TEST_F(MugoonghwaTest, MovementIsTheChangeOfTheSumBeyondPointTwoStrictlyInDoublePrecision) {
  start();
  struct Case {
    Vec3 now;
    bool fast;
  } cases[] = {
      {{0.2f, 0, 0}, true},  // 0.2f is 0.2000000030 in double precision: beyond 0.2
      {{-0.2f, 0, 0}, true},
      {{0, 0, 0.2f}, true},
      {{std::nextafter(0.2f, 0.0f), 0, 0}, false},  // the float just below 0.2
      {{std::nextafter(-0.2f, 0.0f), 0, 0}, false},
      {{0.5f, -0.5f, 0}, false},  // opposite changes cancel: the sum, not the length
      {{0.1f, 0.1f, 0.1f}, true},
      {{0, 0, 0}, false},
  };
  for (auto& c : cases) {
    game().lastX = game().lastY = game().lastZ = 0;  // no sampling before GameStart
    accel(c.now);
    frames(1);
    EXPECT_EQ(game().isFast, c.fast) << c.now.x << " " << c.now.y << " " << c.now.z << " speed " << game().speed;
  }
  accel({0.25f, 0, 0});
  frames(1);
  EXPECT_EQ(text("Canvas/Readout"), "c: 0.25");
}

TEST_F(MugoonghwaTest, PhasesSoundsAndTimingOfOneCycle) {
  start();
  tapStart();
  EXPECT_EQ(shown(), "3");
  EXPECT_TRUE(playing("Noise"));
  EXPECT_FALSE(playing("Crying"));
  EXPECT_FALSE(engine->findAny("Canvas/GameOver")->activeSelf());
  EXPECT_EQ(until("시작"), 180);
  EXPECT_TRUE(playing("Noise"));
  EXPECT_FALSE(playing("Crying"));
  // Movement during the countdown and the warning is harmless.
  accel({1, 1, 0});
  EXPECT_EQ(until(kWarning), 60);
  EXPECT_TRUE(playing("Noise"));
  EXPECT_TRUE(playing("Crying"));
  frames(100);
  accel({0, 0, -1});
  EXPECT_EQ(until(kNoMove), 140);
  EXPECT_FALSE(playing("Noise"));
  EXPECT_TRUE(playing("Crying"));  // unchanged from the warning
  int noMove = until(kMove);
  EXPECT_GE(noMove, 180);  // at least the 3 s of `_time`
  EXPECT_LE(noMove, 183);
  EXPECT_TRUE(playing("Noise"));
  EXPECT_FALSE(playing("Crying"));
  EXPECT_GT(flow().getIntegerVariable("fades"), 80);  // a fade request at every 0.02 s poll
  EXPECT_EQ(logCount("NOISE OFF"), 0);
  EXPECT_FALSE(game().isGameOver);
}

TEST_F(MugoonghwaTest, TheMovePhaseLastsFourOrFiveSeconds) {
  std::set<int> lengths;
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    start(seed);
    tapStart();
    ASSERT_GE(until(kMove), 0);
    lengths.insert(until(kWarning));
    engine.reset();
  }
  EXPECT_EQ(lengths, (std::set<int>{240, 300}));
}

TEST_F(MugoonghwaTest, CaughtStartsNoiseOffAtOnceAndEndsTheRunFiveSecondsLater) {
  start();
  tapStart();
  ASSERT_GE(until(kNoMove), 0);
  frames(30);
  int before = ons();
  accel({0.5f, 0, -1});
  frames(2);  // the poll every 0.02 s sees the movement within two frames
  EXPECT_EQ(logCount("NOISE OFF"), 1);
  EXPECT_EQ(shown(), kCaught);
  EXPECT_FALSE(playing("Noise"));
  EXPECT_FALSE(playing("Crying"));
  EXPECT_TRUE(engine->findAny("Canvas/GameOver")->activeSelf());  // shown by the scene's block
  frames(297);
  EXPECT_FALSE(game().isGameOver);
  EXPECT_EQ(ons(), before);
  frames(3);
  EXPECT_TRUE(game().isGameOver);
  frames(10);
  EXPECT_GE(ons(), before + 9);  // requested every frame from then on
  EXPECT_FALSE(flow().getBooleanVariable("isGameEnd"));
  EXPECT_EQ(shown(), kCaught);
}

// When GameEnded comes, what the routine still does before it ends.
struct EndCase {
  const char* phase;      // the text shown when the scene ends the game
  int delay;              // frames into that phase
  const char* finalText;  // what stays on screen
  bool noiseAfterEnd;     // whether the noise plays again before the routine ends
};

class MugoonghwaEnded : public MugoonghwaTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(MugoonghwaEnded, TheRoutineEndsAtItsNextCheck) {
  const EndCase& c = GetParam();
  start();
  tapStart();
  ASSERT_GE(until(c.phase), 0);
  frames(c.delay);
  game().GameEnded();
  EXPECT_FALSE(playing("Noise"));
  EXPECT_FALSE(playing("Crying"));
  EXPECT_TRUE(flow().getBooleanVariable("isGameEnd"));
  EXPECT_TRUE(game().isGameOver);
  bool noiseAgain = false;
  for (int i = 0; i < 700; ++i) {
    frames(1);
    noiseAgain = noiseAgain || playing("Noise");
  }
  EXPECT_EQ(noiseAgain, c.noiseAfterEnd);
  EXPECT_EQ(shown(), c.finalText);
  EXPECT_FALSE(playing("Noise"));
  EXPECT_FALSE(playing("Crying"));
  auto events = audio().record.events().size();
  int fades = flow().getIntegerVariable("fades");
  frames(600);
  EXPECT_EQ(audio().record.events().size(), events);  // the routine has ended
  EXPECT_EQ(flow().getIntegerVariable("fades"), fades);
  EXPECT_EQ(logCount("NOISE OFF"), 0);
}

INSTANTIATE_TEST_SUITE_P(Phases, MugoonghwaEnded,
                         ::testing::Values(EndCase{"2", 10, "시작",
                                                   true},  // the countdown runs on and plays the noise at "시작"
                                           EndCase{kWarning, 30, kNoMove, false}, EndCase{kNoMove, 30, kNoMove, false},
                                           EndCase{kMove, 30, kMove, false}));

TEST_F(MugoonghwaTest, WithoutACourseTheDescriptionStays) {
  boot("Mini.Mugoonghwa");
  frames(1);
  EXPECT_EQ(text("Canvas/Des"), "술래는 !@#$에 숨어 있습니다. !@#$을 찾아가세요.");
}

}  // namespace horror::test
