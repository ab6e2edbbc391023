/*
 * Checks that a course's texts, answers and picture addresses reach the spell scene, and that
 * typed answers there leave the right marks and records. The fixture boots the scene, fills the
 * course before the first frame, and serves pictures from a fake HTTP client whose answers arrive
 * between two frames. Checks then go through the answer fields or their buttons, and results are
 * read from the store, the flowchart and the objects' active state. The last test takes the longer
 * way: it downloads the sample course on the title and opens the mission scenes in the same
 * engine.
 */
#include "support/FakeHttp.h"
#include "support/TitleFixture.h"
#include "MiniGameFixture.h"
#include "minigames/InputFieldAnserChecker.h"
#include "minigames/SpellClear.h"
#include "minigames/SpellManager.h"
#include "minigames/TypedText.h"
#include "platform/simulated/MemoryKeyValueStore.h"
#include "platform/components/ui/Image.h"

namespace horror::test {

// The placeholder is the whole four-character run: two in a row with the value "a" give "aa",
// while the shorter "!@#" is ordinary text and stays.
TEST(CoursePlaceholder, EveryOccurrenceIsReplaced) {
  struct Case {
    const char* text;
    const char* value;
    const char* want;
  } cases[] = {
      {"장소: !@#$", "원두막쪽", "장소: 원두막쪽"},
      {"!@#$ 그리고 !@#$", "벤치", "벤치 그리고 벤치"},
      {"!@#$!@#$", "a", "aa"},
      {"빈 값은 !@#$지운다", "", "빈 값은 지운다"},
      {"자리표시 없음", "벤치", "자리표시 없음"},
      {"!@#", "x", "!@#"},
      {"", "x", ""},
      {"!@#$", "!@#$", "!@#$"},  // a value that looks like the placeholder is put in once, not again
  };
  for (auto& c : cases) EXPECT_EQ(fillPlaceholder(c.text, c.value), c.want) << c.text;
}

TEST(TypedAnswer, OnlyAsciiLettersAreLowered) {
  EXPECT_EQ(lowerTyped("BeNcH 벤치 ABC-1"), "bench 벤치 abc-1");
  EXPECT_EQ(lowerTyped(" Bench "), " bench ");  // no trimming
}

class SpellTest : public MiniGameFixture {
 protected:
  void start(bool withHttp = true) {
    if (!store) store = std::make_shared<MemoryKeyValueStore>();
    // Made even when the scene gets no client, so that a test can still ask it for its requests
    // and find none.
    http = std::make_shared<FakeHttp>();
    http->servePicture("http://img.test/a.png", 4, 3);
    http->servePicture("http://img.test/b.png", 8, 6);
    // The hook is set before boot so that the client is registered by the time the scene loads.
    beforeLoad = [this, withHttp](Engine& e) {
      if (withHttp) e.provide<HttpClient>(http);
    };
    boot("Mini.Spell");
    // The course is filled after the boot but before any frame. The scene reads it in its first
    // frame, so a test may still change values between start() and settle().
    SaveManager& c = course();
    c.spellImage1 = "http://img.test/a.png";
    c.spellBoard1 = "http://img.test/b.png";
    c.spellImage2 = "http://img.test/missing.png";  // this one fails
    c.spellImage3 = "http://img.test/b.png";
    c.spellAnswer1 = "Bench";
    c.spellClear1 = "벤치근처";
    c.spellLoc1 = "원두막쪽";
    c.spellLoc2 = "";
    c.spellDes3 = "벤치에 걸린";
    c.spellLoc3 = "3개의 벤치 근처";
  }
  // Plays until every answer has come back and been seen by its routine.
  void settle() {
    // The first frame sends the requests, join() waits for the answers, and the second frame lets
    // the waiting routines put the pictures in place. Without that last frame the images would
    // still show their old source.
    frames(1);
    http->join();
    frames(1);
  }
  std::string picture(const std::string& path) { return on<Image>(path).source(); }
  InputFieldAnserChecker& checker(const std::string& path) { return on<InputFieldAnserChecker>(path); }
  void TearDown() override {
    // Outstanding requests are waited for before the base fixture takes the rest down; the pointer
    // is null if start() was never called.
    if (http) http->join();
    MiniGameFixture::TearDown();
  }
  std::shared_ptr<FakeHttp> http;
};

TEST_F(SpellTest, FillInOrderPicturesSideBySideAndAFailedOneLeftAsItWas) {
  start();
  frames(1);
  // One frame is enough to send all four requests, before any answer is handled, so a slow or
  // failing picture does not hold up the next. The address used by both the first board and the
  // third picture is asked for twice.
  EXPECT_EQ(http->requested(), (std::vector<std::string>{"http://img.test/a.png", "http://img.test/b.png",
                                                         "http://img.test/missing.png", "http://img.test/b.png"}));
  settle();
  EXPECT_EQ(picture("Canvas/Stage1/Picture"), "http://img.test/a.png");
  EXPECT_EQ(on<Image>("Canvas/Stage1/Picture").texture()->width, 4);
  EXPECT_EQ(picture("Canvas/Stage1/Board"), "http://img.test/b.png");
  EXPECT_EQ(picture("Canvas/Stage2/Picture"), "minigames/blank.png");
  EXPECT_EQ(picture("Canvas/Stage3/Picture"), "http://img.test/b.png");
  EXPECT_EQ(text("Canvas/Stage1/Hint"), "정답은 벤치근처에 있습니다");
  EXPECT_EQ(text("Canvas/Stage1/Place"), "장소: 원두막쪽");
  EXPECT_EQ(text("Canvas/Stage2/Place"), " 근처를 찾아보세요");  // an empty value removes the placeholder
  EXPECT_EQ(text("Canvas/Stage3/Des"), "벤치에 걸린 글자를 모으세요");
  EXPECT_EQ(text("Canvas/Stage3/Place"), "3개의 벤치 근처");
  EXPECT_EQ(on<SpellManager>("Spell").spellAnswer1, "Bench");
  EXPECT_EQ(checker("Canvas/Stage1/Answer").answers, (std::vector<std::string>{"Bench", "bench"}));  // not lowered
}

TEST_F(SpellTest, WithoutAnHttpClientThePicturesStay) {
  start(false);
  settle();
  // The client exists but was never given to the engine; the texts are filled in all the same.
  EXPECT_TRUE(http->requested().empty());
  EXPECT_EQ(picture("Canvas/Stage1/Picture"), "minigames/blank.png");
  EXPECT_EQ(text("Canvas/Stage1/Place"), "장소: 원두막쪽");
}

TEST_F(SpellTest, OnlyWebAddressesAreFetched) {
  start();
  // Still in time, since no frame has been played. Both replaced values are passed over without a
  // request, which leaves the addresses of stages 2 and 3.
  SaveManager::instance->spellImage1 = "file:///etc/passwd";
  SaveManager::instance->spellBoard1 = "null";
  settle();
  EXPECT_EQ(http->requested(), (std::vector<std::string>{"http://img.test/missing.png", "http://img.test/b.png"}));
  EXPECT_EQ(picture("Canvas/Stage1/Picture"), "minigames/blank.png");
}

TEST_F(SpellTest, SingleCheckComparesAsciiLettersWithoutCase) {
  start();
  settle();
  struct Case {
    const char* typed;
    bool right;
  } cases[] = {{"Bench", true}, {"bench", true}, {"BENCH", true}, {" bench", false}, {"bench ", false}, {"", false}};
  for (auto& c : cases) {
    // Both the failure object and the store are reset for each row; otherwise "bench " would find
    // the "True" left by "BENCH" before it.
    engine->findAny("Canvas/Failed")->setActive(false);
    store->deleteAll();
    type("Canvas/Stage1/Answer", c.typed);
    checker("Canvas/Stage1/Answer").AnswerCheck();
    // The success block needs this frame to write its own "true" under spell01, a different key
    // and spelling from the checker's "True".
    frames(1);
    EXPECT_EQ(engine->findAny("Canvas/Failed")->activeSelf(), !c.right) << c.typed;
    // The record is named after the first answer, the course's, as it was written.
    EXPECT_EQ(store->getString("Benchspell01"), c.right ? "True" : "") << c.typed;
    EXPECT_EQ(store->getString("spell01"), c.right ? "true" : "") << c.typed;  // the success block ran
  }
  // Only the course's answer, with a capital: it is still matched in any case of
  // the ASCII letters, and only those (the rest compares exactly).
  const std::pair<const char*, bool> only[] = {{"Bench", true}, {"bench", true}, {"BENCH", true}, {"bench ", false},
                                               {"Bench2", false}};
  // With "bench" gone from the list, typing "bench" can match only if the stored answer is lowered
  // for the comparison as well as the typed text.
  checker("Canvas/Stage1/Answer").answers = {"Bench"};
  for (auto [typed, right] : only) {
    engine->findAny("Canvas/Failed")->setActive(false);
    type("Canvas/Stage1/Answer", typed);
    checker("Canvas/Stage1/Answer").AnswerCheck();
    // Read without a frame in between: the checker switches the failure object during the call
    // itself.
    EXPECT_EQ(engine->findAny("Canvas/Failed")->activeSelf(), !right) << typed;
  }
  checker("Canvas/Stage1/Answer").answers = {"Ä벤치"};  // no letter outside ASCII changes case
  type("Canvas/Stage1/Answer", "ä벤치");
  engine->findAny("Canvas/Failed")->setActive(false);
  checker("Canvas/Stage1/Answer").AnswerCheck();
  EXPECT_TRUE(engine->findAny("Canvas/Failed")->activeSelf());
}

TEST_F(SpellTest, AHintFieldSucceedsWithoutARecordAndShowsItsObject) {
  start();
  settle();
  type("Canvas/Stage2/Hint", "Hint");
  click("Canvas/Stage2/Check");
  EXPECT_TRUE(engine->findAny("Canvas/HintShown")->activeSelf());
  // The key a record would have had, built like Benchspell01 for stage 1, stays unset because this
  // field is a hint.
  EXPECT_EQ(store->getString("hintspell02"), "");
  EXPECT_FALSE(engine->findAny("Canvas/Failed")->activeSelf());
}

TEST_F(SpellTest, MultiCheckMarksPersistAndTheSuccessRepeats) {
  start();
  settle();
  auto& multi = checker("Canvas/Stage3/First");
  multi.isHint = true;  // not consulted by the multi check
  type("Canvas/Stage3/First", "Bench");
  click("Canvas/Stage3/Check");
  // One of two fields is right, so the press counts as failed, yet the mark and the record of the
  // right one are already kept.
  EXPECT_EQ(multi.multiIsCorrect, (std::vector<int>{1, 0}));
  EXPECT_EQ(store->getString("벤치spell03"), "True");  // the row's first entry names the record
  EXPECT_TRUE(engine->findAny("Canvas/Failed")->activeSelf());
  EXPECT_FALSE(multi.tempMultiCurrect);

  // Spoils the field that was right before. Its mark stays 1, so the second field alone completes
  // the pair.
  type("Canvas/Stage3/First", "wrong now");
  type("Canvas/Stage3/Second", "구령대");
  click("Canvas/Stage3/Check");
  frames(1);
  EXPECT_EQ(multi.multiIsCorrect, (std::vector<int>{1, 1}));
  EXPECT_EQ(multi.x, 2);
  EXPECT_TRUE(multi.tempMultiCurrect);
  EXPECT_EQ(logCount("STAGE3 CLEAR"), 1);
  EXPECT_EQ(store->getString("구령대spell03"), "True");

  // Hidden again because the first press had shown it; the check at the end would otherwise see
  // that old state.
  engine->findAny("Canvas/Failed")->setActive(false);
  type("Canvas/Stage3/Second", "");
  click("Canvas/Stage3/Check");
  frames(1);
  EXPECT_EQ(logCount("STAGE3 CLEAR"), 2);  // success again, never `failed`
  EXPECT_FALSE(engine->findAny("Canvas/Failed")->activeSelf());
}

TEST_F(SpellTest, ClearedStagesCountIntoClearedAtEveryStart) {
  store = std::make_shared<MemoryKeyValueStore>();
  store->setString("spell01", "true");
  store->setString("spell03", "True");  // only the lower-case form counts
  for (int base : {0, 5}) {
    start();
    // Set before the first frame so that the count is added on top: one stage stored as "true"
    // turns 0 into 1 and 5 into 6. The store survives the loop, so the same stage is counted again
    // at the second start.
    flow().setIntegerVariable("Cleared", base);  // the flowchart's own starting value
    frames(1);
    EXPECT_EQ(flow().getIntegerVariable("Cleared"), base + 1);
    EXPECT_FALSE(on<Button>("Canvas/Stage1/Button").interactable);
    EXPECT_EQ(on<Image>("Canvas/Stage1/Button").sprite.path, "minigames/cleared.png");
    EXPECT_TRUE(on<Button>("Canvas/Stage3/Button").interactable);
    http->join();
    engine.reset();
  }
  start();
  // Replaces the "True" that was not counted above with the lower-case form.
  on<SpellClear>("Canvas/Stage3/Button").StageCleared();
  EXPECT_EQ(store->getString("spell03"), "true");
}

// The sample course downloaded on the title, then the mission scenes opened.
class CourseInScenesTest : public TitleFixture {};

TEST_F(CourseInScenesTest, TheSampleCoursesValuesAppearInTheScenesAfterADownload) {
  boot();
  frames(1);
  confirm("abc123");
  ASSERT_TRUE(settle());
  auto http = std::make_shared<FakeHttp>();
  http->servePicture(std::string("http://img.test/") + SampleCourse::kPictureA, 2, 2);
  http->servePicture(std::string("http://img.test/") + SampleCourse::kPictureB, 3, 3);
  // Provided before the spell scene is loaded, since its pictures are requested in the first frame
  // after that.
  engine->provide<HttpClient>(http);

  ASSERT_TRUE(engine->loadSceneNow("Mini.Spell"));
  frames(1);
  http->join();
  frames(1);
  auto textOf = [&](const char* p) { return engine->findAny(p)->getComponent<Text>()->text; };
  auto pictureOf = [&](const char* p) { return engine->findAny(p)->getComponent<Image>()->source(); };
  EXPECT_EQ(textOf("Canvas/Stage1/Place"), "장소: 원두막쪽");
  EXPECT_EQ(textOf("Canvas/Stage1/Hint"), "정답은 벤치근처에 있습니다");
  EXPECT_EQ(textOf("Canvas/Stage2/Place"), "흰색구령대쪽 근처를 찾아보세요");
  EXPECT_EQ(textOf("Canvas/Stage3/Des"), "벤치에 걸린 글자를 모으세요");
  EXPECT_EQ(textOf("Canvas/Stage3/Place"), "3개의 벤치 근처");
  EXPECT_EQ(pictureOf("Canvas/Stage1/Picture"), std::string("http://img.test/") + SampleCourse::kPictureA);
  EXPECT_EQ(pictureOf("Canvas/Stage3/Picture"), std::string("http://img.test/") + SampleCourse::kPictureB);
  EXPECT_EQ(engine->findAny("Canvas/Stage1/Answer")->getComponent<InputFieldAnserChecker>()->answers.front(),
            "벤치근처");

  // The course outlives the change of scene: the second mission reads its place from the same
  // download.
  ASSERT_TRUE(engine->loadSceneNow("Mini.Mugoonghwa"));
  frames(1);
  EXPECT_EQ(textOf("Canvas/Des"), "술래는 뒤편 녹색 구령대 근처에 숨어 있습니다. 뒤편 녹색 구령대 근처을 찾아가세요.");
  http->join();
}

}  // namespace horror::test
