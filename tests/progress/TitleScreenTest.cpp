/*
 * Runs the title scene on an engine with an in-memory store and a clock that moves only when
 * frames() steps it. Tests find objects by path, click them or invoke their methods by name, and
 * read back labels, recorded media events and stored keys. The reset tests follow one path: five
 * logo taps show the panel, five seconds make its button usable, and a click then empties
 * isFirstGame and asks the engine to quit.
 */
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/simulated/MemoryKeyValueStore.h"
#include "platform/components/ui/Button.h"
#include "platform/components/ui/Text.h"
#include "progress/GuideText.h"
#include "progress/ResetGame.h"

namespace horror::test {
namespace {

class TitleScreenTest : public ::testing::Test {
 protected:
  static constexpr int kSecond = 60;  // frames of the virtual clock
  void SetUp() override {
    EngineConfig c;
    c.scenePaths = {std::filesystem::path(HORROR_TEST_DIR) / "scenes"};
    c.log = std::make_shared<Log>();
    c.log->setStderr(false);
    c.log->setCapture(true);
    c.store = store;
    engine = std::make_unique<Engine>(std::move(c));
    // Differs from the expected 720 x 1280 window in size and mode, so the title itself must have
    // changed both.
    engine->setResolution(1080, 1920, true);
    ASSERT_TRUE(engine->loadSceneNow("Title.Guide"));
    frames(1);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine->step();
  }
  // The lookup must also find inactive objects, because the tests query the panel while it is
  // hidden and switch it back on.
  GameObject& object(const std::string& path) { return *engine->findAny(path); }
  void tapLogo() { object("Canvas/Logo").getComponent<Button>()->click(); }
  bool panelShown() { return object("Canvas/Panel").activeInHierarchy(); }
  Button& resetButton() { return *object("Canvas/Panel/Reset").getComponent<Button>(); }
  std::string resetLabel() { return object("Canvas/Panel/Reset/Label").getComponent<Text>()->text; }

  // Created before SetUp hands it to the engine, and kept here so tests can set and read keys
  // directly.
  std::shared_ptr<MemoryKeyValueStore> store = std::make_shared<MemoryKeyValueStore>();
  std::unique_ptr<Engine> engine;
};

TEST_F(TitleScreenTest, TheGuideShowsTheEightRules) {
  // Compared as a whole, so the indent tags and the blank line between rules count too.
  const std::string expected =
      "1.<indent=2%> 이번 컨셉은 다소 무서울 수 있으니 주의해서 플레이 해주시길 권장합니다.</indent>\n\n"
      "2.<indent=2%> 플레이 시간은 점수에 포함되지 않으므로, 서두르거나 뛰지 말고 안전에 유의하세요.</indent>\n\n"
      "3.<indent=2%> 위험한 장소에는 QR기자재가 설치되어 있지 않습니다.(새로운 길 개척 금지)</indent>\n\n"
      "4.<indent=2%> 스마트폰만 보고 걷거나 뛰지 마세요.</indent>\n\n"
      "5.<indent=2%> 미션수행중 기기파손을 주의해주세요.(호러물에 놀라 폰을 떨어뜨리지 않도록 조심)</indent>\n\n"
      "6.<indent=2%> 높은 점수를 얻기 위해서는 팀원들과 함께 미션을 해결해주세요.</indent>\n\n"
      "7.<indent=2%> 다른 플레이어(팀)을 방해하거나 피해가 가지 않도록 주의해서 즐겨주세요.</indent>\n\n"
      "8.<indent=2%> 미션(문제)가 어렵다고 느껴지면 언제든지 담당선생님에게 도움을 요청하세요.</indent>";
  EXPECT_EQ(object("Canvas/Guide").getComponent<Text>()->text, expected);
}

TEST_F(TitleScreenTest, TheTitleFixesTheScreenAndPlaysItsSoundAndLogo) {
  EXPECT_EQ(engine->screenWidth(), 720);
  EXPECT_EQ(engine->screenHeight(), 1280);
  EXPECT_FALSE(engine->fullScreen());

  auto& audio = dynamic_cast<RecordingAudio&>(engine->audio());
  auto& video = dynamic_cast<RecordingVideo&>(engine->video());
  EXPECT_TRUE(audio.record.events().empty());
  EXPECT_TRUE(video.record.events().empty());
  Registry::invoke(*object("Sound").getComponent("TitleAudio"), "AudioPlay", {});
  // A second call must add a second event: repeated plays are neither merged nor dropped.
  Registry::invoke(*object("Sound").getComponent("TitleAudio"), "AudioPlay", {});
  EXPECT_EQ(audio.record.events(),
            (std::vector<std::string>{"oneshot Sound title/title.wav", "oneshot Sound title/title.wav"}));
  Registry::invoke(*object("Video").getComponent("LogoAnimStarter"), "PlayVideo", {});
  EXPECT_EQ(video.record.events(), (std::vector<std::string>{"video Video title/logo.gif"}));
}

TEST_F(TitleScreenTest, TheFifthTapAndEveryLaterOneShowTheResetPanel) {
  for (int i = 0; i < 4; ++i) tapLogo();
  EXPECT_FALSE(panelShown());
  tapLogo();
  EXPECT_TRUE(panelShown());
  // Hidden by hand so that the sixth tap has something to show. The count runs on to 6 instead of
  // starting over.
  object("Canvas/Panel").setActive(false);
  tapLogo();
  EXPECT_TRUE(panelShown());
  EXPECT_EQ(object("Canvas/Logo").getComponent<ResetGame>()->clickCount, 6);
}

TEST_F(TitleScreenTest, TheResetButtonWaitsFiveSecondsEachTimeThePanelIsShown) {
  store->setString("isFirstGame", "false");
  for (int i = 0; i < 5; ++i) tapLogo();
  EXPECT_EQ(resetLabel(), "리셋 (5)");
  EXPECT_FALSE(resetButton().interactable);
  // 90 frames are 1.5 s, halfway through the second in which the label reads 4.
  frames(kSecond + kSecond / 2);
  EXPECT_EQ(resetLabel(), "리셋 (4)");
  // Hidden and shown again: the count starts over.
  object("Canvas/Panel").setActive(false);
  frames(kSecond);
  object("Canvas/Panel").setActive(true);
  // No frame has passed since the panel was shown, so showing it must itself restore the label and
  // lock the button.
  EXPECT_EQ(resetLabel(), "리셋 (5)");
  EXPECT_FALSE(resetButton().interactable);

  const char* labels[] = {"리셋 (5)", "리셋 (4)", "리셋 (3)", "리셋 (2)", "리셋 (1)"};
  for (const char* label : labels) {
    // Each label is read in the middle of its second, at 0.5, 1.5 up to 4.5 s, so a change that
    // lands a frame early or late does not matter.
    frames(kSecond / 2);
    EXPECT_EQ(resetLabel(), label);
    EXPECT_FALSE(resetButton().interactable);
    resetButton().click();  // unusable: nothing happens
    frames(kSecond / 2);
  }
  EXPECT_EQ(store->getString("isFirstGame"), "false");
  EXPECT_FALSE(engine->quitRequested());
  // The loop ends at 5 s, right at the change; half a second more puts the check clearly after it.
  frames(kSecond / 2);
  EXPECT_EQ(resetLabel(), "리셋");
  EXPECT_TRUE(resetButton().interactable);
  // Two further seconds show that the countdown has stopped and does not run on below zero.
  frames(2 * kSecond);
  EXPECT_EQ(resetLabel(), "리셋");

  resetButton().click();
  EXPECT_EQ(store->getString("isFirstGame"), "");
  EXPECT_TRUE(engine->quitRequested());
}

}  // namespace
}  // namespace horror::test
