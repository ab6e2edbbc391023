/*
 * Plays two mini-game scenes frame by frame: a multiple-choice quiz chosen by a stored count, and
 * a pair of typed-answer fields. The quiz tests write the store before the scene boots and read
 * back the block that was logged, the score and the record left behind. The typed-answer tests
 * fill a field, call its checker directly, let a frame pass and then look at the log, the dialogue
 * variable, the texts and the drawn materials.
 */
#include "MiniGameFixture.h"
#include "minigames/InputFieldChecker.h"
#include "minigames/NextSD.h"
#include "minigames/QuizManager.h"
#include "platform/simulated/MemoryKeyValueStore.h"
#include "platform/components/MeshRenderer.h"

namespace horror::test {

class QuizTest : public MiniGameFixture {
 protected:
  void start(int quizCount) {
    // An existing store is kept, so a test can prepare records beforehand or boot again on what an
    // earlier run wrote. The count must be written before the boot, because the scene picks its
    // block as it starts.
    if (!store) store = std::make_shared<MemoryKeyValueStore>();
    if (quizCount >= 0) store->setInt("QuizCount", quizCount);
    boot("Mini.Quiz");
    course();
    frames(1);
  }
  QuizManager& quiz() { return on<QuizManager>("Quiz"); }
  void choose(int k) {
    click("Canvas/A" + std::to_string(k));
    frames(1);
  }
};

TEST_F(QuizTest, WhichBlockTheSceneStartsWith) {
  struct Case {
    int quizCount;  // -1: never written
    const char* record;
    const char* block;
  } cases[] = {{-1, "", "TO GPS"},   {0, "", "TO GPS"}, {1, "", "QUIZ"},   {1, "Clear", "TO GPS"},
               {1, "clear", "QUIZ"}, {6, "", "TO GPS"}, {-3, "", "TO GPS"}};
  // Counts 0, 6 and -3 go straight to the GPS block although they have no record. For count 1 the
  // record must be exactly "Clear"; "clear" still brings the question up.
  for (auto& c : cases) {
    store = std::make_shared<MemoryKeyValueStore>();
    if (*c.record) store->setString(QuizManager::recordKey(c.quizCount), c.record);
    start(c.quizCount);
    EXPECT_EQ(logCount(c.block), 1) << c.quizCount << " " << c.record;
    EXPECT_EQ(logCount("QUIZ") + logCount("TO GPS"), 1);
    engine.reset();
  }
}

TEST_F(QuizTest, TheQuestionOfTheCountIsShown) {
  start(2);
  EXPECT_EQ(text("Canvas/Question"), "두 번째 질문");
  EXPECT_EQ(text("Canvas/A1/Label"), "가");
  EXPECT_EQ(text("Canvas/A4/Label"), "라");
}

TEST_F(QuizTest, WrongAnswersThenARightOneStoreClearAndTheQuestionIsSkippedAfterARestart) {
  start(1);
  choose(1);
  choose(4);
  EXPECT_EQ(logCount("QUIZ FAIL"), 2);
  EXPECT_EQ(store->getString("1Quiz"), "");
  EXPECT_EQ(GameManager::instance->score, -10);  // each failure lowers the score by 5, below zero
  choose(2);
  EXPECT_EQ(logCount("QUIZ CLEAR"), 1);
  EXPECT_EQ(store->getString("1Quiz"), "Clear");
  EXPECT_EQ(text("Canvas/Question"), "첫 미션의 장소는?");  // stays on screen
  // Drops the engine but not the store, so the start below finds both the count and the "Clear"
  // record written by the right answer.
  engine.reset();
  start(1);  // the app again, same store
  EXPECT_EQ(logCount("TO GPS"), 1);
}

TEST_F(QuizTest, ScoreDecreaseHasNoLowerBound) {
  start(1);
  GameManager::instance->score = 3;
  // 3 - 10 gives -7; the negative amount below then raises it, -7 + 2 = -5.
  quiz().ScoreDecrease(10);
  EXPECT_EQ(GameManager::instance->score, -7);
  quiz().ScoreDecrease(-2);
  EXPECT_EQ(GameManager::instance->score, -5);
  frames(1);
  EXPECT_EQ(store->getInt("score"), -5);  // the run state keeps it
}

class TypedAnswerTest : public MiniGameFixture {
 protected:
  void SetUp() override {
    boot("Mini.Typed");
    frames(1);
  }
  InputFieldChecker& password() { return on<InputFieldChecker>("Canvas/Password"); }
  NextSD& riddle() { return on<NextSD>("Canvas/Riddle"); }
  const Asset* emission(const char* object) {
    return on<MeshRenderer>(object).renderedMaterial().texture(InputFieldChecker::kEmissionSlot);
  }
  int line() { return flow().getIntegerVariable("line"); }
};

TEST_F(TypedAnswerTest, PasswordInAnyCase) {
  // The typed text is lowered but the answer is not, so an answer written "Ghost" cannot be
  // matched, even by "Ghost". An empty answer accepts an empty field.
  struct Case {
    const char* answer;
    const char* typed;
    bool right;
  } cases[] = {
      {"ghost", "ghost", true},   {"ghost", "GHOST", true},  {"ghost", "GhOsT", true}, {"ghost", "ghost ", false},
      {"ghost", "ghosts", false}, {"Ghost", "Ghost", false}, {"유령", "유령", true},   {"", "", true}};
  for (auto& c : cases) {
    password().answer = c.answer;
    type("Canvas/Password", c.typed);
    int before = logCount("OPENED");
    password().Checking();
    frames(1);
    EXPECT_EQ(logCount("OPENED"), before + (c.right ? 1 : 0)) << c.answer << " / " << c.typed;
    EXPECT_EQ(on<InputField>("Canvas/Password").text, c.right ? c.typed : "") << c.typed;
  }
}

TEST_F(TypedAnswerTest, ClearLightsOnlyThisRenderersOwnMaterialAndMayRepeat) {
  EXPECT_EQ(emission("Lamp"), nullptr);
  password().Clear();
  frames(1);
  password().Clear();
  frames(1);
  EXPECT_EQ(logCount("OPENED"), 2);
  ASSERT_NE(emission("Lamp"), nullptr);
  EXPECT_EQ(emission("Lamp")->path, "minigames/lit.png");
  EXPECT_TRUE(on<MeshRenderer>("Lamp").hasOwnMaterial());
  EXPECT_EQ(on<MeshRenderer>("Lamp").sharedMaterial.texture("_EmissionMap"),
            nullptr);  // the scene's material is untouched
  // The renderer's own material keeps the scene material's other textures; the emission slot is
  // what changes.
  EXPECT_EQ(on<MeshRenderer>("Lamp").renderedMaterial().texture("_MainTex")->path, "minigames/blank.png");
  EXPECT_EQ(emission("OtherLamp"), nullptr);
}

TEST_F(TypedAnswerTest, RiddleTakesOnlyTheExactAnswerAndMovesTheDialogueOncePerMiss) {
  struct Case {
    const char* typed;
    bool right;
  } cases[] = {{"모나리자 ", false}, {" 모나리자", false}, {"모나리", false}, {"", false}, {"모나리자", true}};
  int expectLine = 1;
  for (auto& c : cases) {
    type("Canvas/Riddle", c.typed);
    riddle().AnswerChecker();
    frames(1);
    if (!c.right) ++expectLine;
    EXPECT_EQ(line(), std::min(expectLine, 4)) << c.typed;
    EXPECT_EQ(on<InputField>("Canvas/Riddle").text, c.right ? c.typed : "");
    EXPECT_EQ(text("Canvas/Result"), c.right ? "정답" : "?");
  }
  EXPECT_TRUE(engine->findAny("Canvas/Fail")->activeSelf());
  EXPECT_FALSE(engine->findAny("Canvas/Skipped")->activeSelf());
}

TEST_F(TypedAnswerTest, SkipMovesTheDialogueOnAndShowsTheSkipObject) {
  // The right answer is typed on purpose: skipping does not look at it, empties the field and
  // moves the dialogue from 1 to 2 as a miss would.
  type("Canvas/Riddle", "모나리자");
  riddle().Btn_Skip();
  frames(1);
  EXPECT_EQ(line(), 2);
  EXPECT_EQ(on<InputField>("Canvas/Riddle").text, "");
  EXPECT_TRUE(engine->findAny("Canvas/Skipped")->activeSelf());
  EXPECT_FALSE(engine->findAny("Canvas/Fail")->activeSelf());
  riddle().Btn_Skip();
  frames(1);
  EXPECT_EQ(line(), 3);
}

}  // namespace horror::test
