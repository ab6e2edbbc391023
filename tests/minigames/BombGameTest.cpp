/*
 * Plays the Mini.Bomb scene frame by frame and checks its word game: six words called in random
 * order, six buttons, a draining bar and a banner between questions. A test opens a round with
 * RandomAnswer, which shows the first word before any frame passes, then taps through answer and
 * advances with frames. Marks, counters and the timer live in the game component, so what one
 * round leaves behind decides how a retry goes.
 */
#include <set>

#include "MiniGameFixture.h"
#include "minigames/BombGame.h"
#include "platform/components/ui/Slider.h"
#include "platform/components/ui/Toggle.h"

namespace horror::test {

class BombGameTest : public MiniGameFixture {
 protected:
  void SetUp() override {
    boot("Mini.Bomb");
    frames(1);
  }
  BombGame& game() { return on<BombGame>("Bomb"); }
  bool lamp(int i) { return on<Toggle>("Canvas/Lamps/L" + std::to_string(i)).isOn; }
  bool live(int i) { return on<Button>("Canvas/Buttons/B" + std::to_string(i)).interactable; }
  // Taps the button of the word shown (or another one): the tap lands in the next frame.
  void answer(bool right = true) {
    // A question must be open, as questionCount indexes answers here. The wrong button is the next
    // one round: for want 5 it is (5 + 1) % 6 = 0.
    int want = game().answers[game().questionCount];
    engine->input().queueTap(engine->find("Canvas/Buttons/B" + std::to_string(right ? want : (want + 1) % 6))->ref());
    frames(1);
  }
  // A right answer, then the 1 s banner (60 frames), so the next question is open.
  void answerAndWait() {
    answer();
    frames(60);
  }
};

TEST_F(BombGameTest, SixRightAnswersClearTheGameAndDriveTheStoryBlocks) {
  game().RandomAnswer();
  EXPECT_EQ(text("Canvas/Word"), game().answerString[game().answers[0]]);  // the first word at once
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(live(i));
  answer();
  EXPECT_EQ(text("Canvas/Word"), "정답!");
  EXPECT_FALSE(live(0));
  // The banner still stands 59 frames after the tap and is gone at the 60th, so a shift of one
  // frame shows up.
  frames(59);
  EXPECT_EQ(text("Canvas/Word"), "정답!");
  frames(1);
  EXPECT_EQ(text("Canvas/Word"), game().answerString[game().answers[1]]);
  EXPECT_TRUE(lamp(1));

  answerAndWait();
  EXPECT_TRUE(flow().isBlockRunning("Step3"));
  answerAndWait();
  EXPECT_TRUE(flow().isBlockRunning("Step4"));
  EXPECT_TRUE(game().isPrint);
  answerAndWait();
  answerAndWait();
  EXPECT_FALSE(flow().isBlockRunning("Step4"));
  EXPECT_TRUE(flow().isBlockRunning("Step5"));
  answer();
  frames(5);
  EXPECT_EQ(logCount("CLEAR"), 1);
  EXPECT_EQ(logCount("FAIL"), 0);
  EXPECT_EQ(logCount("STEP3"), 1);  // requested every frame, run once
  EXPECT_EQ(logCount("STEP4"), 1);
  EXPECT_FALSE(game().isGame);
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(live(i));
  for (int i = 1; i <= 5; ++i) EXPECT_TRUE(lamp(i)) << i;
  EXPECT_FALSE(lamp(0));  // never driven by the game
  EXPECT_FLOAT_EQ(on<Slider>("Canvas/Bar").value, 1.0f);
  // The log names each word as it is called (what a player reads), once, in order.
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(logCount("BombGame: calls " + game().answerString[game().answers[i]]), 1) << i;
}

TEST_F(BombGameTest, AWrongAnswerFailsAndResetsTheRunButNotTheOrderOrMarks) {
  // Switched on by hand, so that the last checks can tell a reset of lamps 1 to 5 from a reset of
  // all six.
  on<Toggle>("Canvas/Lamps/L0").isOn = true;
  game().RandomAnswer();
  auto order = game().answers;
  answerAndWait();
  answerAndWait();
  answerAndWait();
  ASSERT_TRUE(game().isPrint);
  answer(false);
  EXPECT_EQ(logCount("FAIL"), 1);
  EXPECT_EQ(game().questionCount, 0);
  EXPECT_EQ(game().answerCount, 0);
  EXPECT_EQ(game().tempCount, 1);  // the old timer still adds one after the reset
  EXPECT_FALSE(game().isPrint);
  EXPECT_FALSE(game().isGame);
  EXPECT_EQ(game().answers, order);
  EXPECT_EQ(game().isCorrect, (std::vector<bool>{true, true, true, false, false, false}));
  for (int i = 1; i <= 5; ++i) EXPECT_FALSE(lamp(i));
  EXPECT_TRUE(lamp(0));
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(live(i));
}

struct TimeoutCase {
  double frameDelta;
  int frames;  // frames from the question's appearance to its failure
};

// Derives from the plain fixture, as the SetUp of BombGameTest would boot the scene before the
// case's frame length could be set.
class BombGameTimeout : public MiniGameFixture, public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(BombGameTimeout, TheBarEmptiesAfter67StepsOfAtLeastOneFrame) {
  beforeLoad = [](Engine&) {};
  EngineConfig c;
  c.frameDelta = GetParam().frameDelta;
  c.scenePaths = {std::filesystem::path(HORROR_TEST_DIR) / "scenes"};
  c.log = std::make_shared<Log>();
  c.log->setStderr(false);
  c.log->setCapture(true);
  engine = std::make_unique<Engine>(std::move(c));
  ASSERT_TRUE(engine->loadSceneNow("Mini.Bomb"));
  frames(1);
  auto& game = on<BombGame>("Bomb");
  game.RandomAnswer();
  // One frame before the deadline the bar is nearly empty; the next frame both fails the question
  // and refills the bar.
  frames(GetParam().frames - 1);
  EXPECT_EQ(logCount("FAIL"), 0);
  EXPECT_NEAR(on<Slider>("Canvas/Bar").value, 0.0f, 0.02f);
  frames(1);
  EXPECT_EQ(logCount("FAIL"), 1);
  EXPECT_FLOAT_EQ(on<Slider>("Canvas/Bar").value, 1.0f);
  EXPECT_EQ(game.tempCount, 1);
}

// A step takes at least one frame: at 1/30 s the 67 steps last 67 / 30 = 2.23 s against 1.12 s at
// 1/60 s. At 1/100 s a step needs two frames, hence 67 * 2 = 134.
INSTANTIATE_TEST_SUITE_P(FrameRates, BombGameTimeout,
                         ::testing::Values(TimeoutCase{1.0 / 60, 67}, TimeoutCase{1.0 / 30, 67},
                                           TimeoutCase{1.0 / 100, 134}));

// The first round leaves marks 0 and 1 set. RandomAnswer clears them, so the time-out finds no
// mark to spare it and adds a second FAIL to the one from the wrong tap.
TEST_F(BombGameTest, RetryByRandomAnswerClearsTheMarksSoATimeOutFailsAgain) {
  game().RandomAnswer();
  answerAndWait();
  answerAndWait();
  answer(false);
  game().RandomAnswer();
  EXPECT_EQ(game().isCorrect, std::vector<bool>(6, false));
  EXPECT_EQ(text("Canvas/Word"), game().answerString[game().answers[0]]);
  frames(67);
  EXPECT_EQ(logCount("FAIL"), 2);
}

// QuestionStart reopens the first question without touching the marks. The time-out looks at the
// entry numbered tempCount, here 1, finds it marked, and so refills the bar and raises tempCount
// to 2 without failing. The question stays open and a right tap still counts.
TEST_F(BombGameTest, RetryByQuestionStartKeepsTheMarksAndATimeOutOnAMarkedIndexKeepsTheQuestionOpen) {
  game().RandomAnswer();
  answerAndWait();
  answerAndWait();
  answer(false);  // marks 0 and 1 set; tempCount 1
  game().QuestionStart();
  EXPECT_EQ(text("Canvas/Word"), game().answerString[game().answers[0]]);  // no banner
  frames(67);
  EXPECT_EQ(logCount("FAIL"), 1);  // entry 1 is marked: no failure
  EXPECT_FLOAT_EQ(on<Slider>("Canvas/Bar").value, 1.0f);
  EXPECT_TRUE(game().isGame);
  EXPECT_TRUE(live(0));
  EXPECT_EQ(game().tempCount, 2);
  answer();
  EXPECT_EQ(game().answerCount, 1);
  EXPECT_EQ(text("Canvas/Word"), "정답!");
}

TEST_F(BombGameTest, AStartPressDuringARoundIsIgnored) {
  game().RandomAnswer();
  auto order = game().answers;
  frames(40);
  const float bar = on<Slider>("Canvas/Bar").value;
  game().RandomAnswer();  // pressed again while the bar drains
  EXPECT_EQ(game().answers, order);
  EXPECT_FLOAT_EQ(on<Slider>("Canvas/Bar").value, bar);
  EXPECT_EQ(logCount("BombGame: a round is under way; start ignored"), 1);
  // 40 + 26 = 66 frames since the first start, one short of the time-out. Had the second press
  // restarted the timer, the next frame would not fail.
  frames(26);
  EXPECT_EQ(logCount("FAIL"), 0);
  frames(1);  // the one timer's 67th step
  EXPECT_EQ(logCount("FAIL"), 1);
  // A second timer started at frame 40 would run out at frame 107, well within these 134 frames.
  frames(67 * 2);
  EXPECT_EQ(logCount("FAIL"), 1);  // no second timer runs on

  // Also during the banner after a right answer; after the failure a press starts anew.
  game().RandomAnswer();
  answer();
  game().RandomAnswer();
  EXPECT_EQ(game().answerCount, 1);
  EXPECT_EQ(text("Canvas/Word"), "정답!");
  frames(60);
  answer(false);
  game().RandomAnswer();
  EXPECT_EQ(game().answerCount, 0);
  EXPECT_EQ(text("Canvas/Word"), game().answerString[game().answers[0]]);
}

TEST_F(BombGameTest, NewQuestionAfterAShownQuestionBringsTheBanner) {
  game().RandomAnswer();
  answer(false);
  game().NewQuestion();  // isFirst was cleared by the first question
  EXPECT_EQ(text("Canvas/Word"), "정답!");
  frames(60);
  EXPECT_EQ(text("Canvas/Word"), game().answerString[game().answers[0]]);
}

TEST_F(BombGameTest, TheColourIndexIsNeverFiveEvenWithSixColours) {
  ASSERT_EQ(game().colors.size(), 6u);
  std::set<int> seen;
  for (int i = 0; i < 300; ++i) {
    game().QuestionStart();
    seen.insert(game().lastColourIndex());
    EXPECT_EQ(on<Text>("Canvas/Word").color, game().colors[game().lastColourIndex()]);
  }
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3, 4}));
}

// The upper bound is exclusive and the count is cut to what the range holds: 7 from [0, 6) gives 6
// values, and 2 from the empty range [5, 5) gives none. Drawing until enough distinct values are
// found would not end in these two cases.
TEST_F(BombGameTest, DistinctRandomIntegers) {
  struct Case {
    int length, min, max;
    std::size_t size;
  } cases[] = {{6, 0, 6, 6}, {3, 10, 20, 3}, {0, 0, 6, 0}, {7, 0, 6, 6}, {2, 5, 5, 0}};
  for (auto& c : cases) {
    auto v = game().getRandomInt(c.length, c.min, c.max);
    EXPECT_EQ(v.size(), c.size) << c.length << " from [" << c.min << ", " << c.max << ")";
    EXPECT_EQ(std::set<int>(v.begin(), v.end()).size(), v.size());
    for (int x : v) EXPECT_TRUE(x >= c.min && x < c.max);
  }
  std::set<std::vector<int>> orders;
  // Six values have 720 orders, so 200 even draws give about 175 different ones; the limit of 100
  // leaves wide room for chance.
  for (int i = 0; i < 200; ++i) orders.insert(game().getRandomInt(6, 0, 6));
  EXPECT_GT(orders.size(), 100u);  // a fresh permutation each time, not a fixed one
}

}  // namespace horror::test
