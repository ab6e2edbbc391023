// The window front end under a private X server: what is drawn (through the
// renderer's draw list and the frame buffer's pixels), and mouse and keyboard
// events reaching the controls. Skipped where no X server can be started.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "support/WindowFixture.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/backends/sdl/SdlWindow.h"
#include "platform/components/ui/InputField.h"
#include "platform/components/ui/Slider.h"
#include "platform/components/ui/Text.h"

namespace horror {
namespace {

class SdlWindowTest : public test::WindowFixture {};

TEST_F(SdlWindowTest, DemoSceneShowsItsTextsInTheDrawListAndInThePixels) {
  load("Demo");
  const DrawList& list = window_->drawList();
  EXPECT_EQ(list.textOf("Canvas/Title"), "어둠 속의 복도");  // tags interpreted, not shown
  auto title = list.find("Text", "Canvas/Title");
  ASSERT_FALSE(title.empty());
  EXPECT_TRUE(title[0]->bold);
  EXPECT_EQ(list.textOf("Canvas/Name"), "이름을 입력하세요");  // the field's placeholder
  EXPECT_EQ(list.textOf("Canvas/Start/Label"), "들어가기");
  EXPECT_TRUE(list.find("Text", "Canvas/Door").empty());  // inactive objects are not drawn

  auto picture = window_->grab();
  ASSERT_FALSE(picture.rgba.empty());
  // Glyphs light up the title's rectangle; the empty band below the button stays black.
  EXPECT_GT(brightest(picture, title[0]->rect, window_->view()), 2.5f);
  EXPECT_EQ(brightest(picture, {0, 1000, 720, 200}, window_->view()), 0.0f);

  auto file = std::filesystem::temp_directory_path() / ("horror-shot-" + std::to_string(getpid()) + ".png");
  ASSERT_EQ(window_->capture(file), std::nullopt);
  SDL_Surface* s = IMG_Load(file.string().c_str());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->w, picture.width);
  EXPECT_EQ(s->h, picture.height);
  SDL_FreeSurface(s);
  std::filesystem::remove(file);
}

TEST_F(SdlWindowTest, ClicksPressTheButtonAdvanceTheLineAndPickAChoice) {
  load("Demo");
  click(centre("Canvas/Start"));
  auto box = window_->drawList().find("SayBox");
  ASSERT_EQ(box.size(), 1u);
  EXPECT_EQ(box[0]->text, "복도 끝에서 누군가 당신의 이름을 부른다.");
  EXPECT_NE(window_->drawList().textOf("SayDialog").find("???"), std::string::npos);

  click({box[0]->rect.x + 40, box[0]->rect.y + 40});
  auto choices = window_->drawList().find("MenuChoice");
  ASSERT_EQ(choices.size(), 2u);
  EXPECT_EQ(choices[0]->text, "문을 연다");
  EXPECT_FALSE(engine_->findAny("Canvas/Door")->activeInHierarchy());

  Rect first = choices[0]->rect;
  click({first.x + first.w / 2, first.y + first.h / 2});
  EXPECT_TRUE(engine_->findAny("Canvas/Door")->activeInHierarchy());
  EXPECT_TRUE(window_->drawList().find("MenuChoice").empty());
  // The click on the choice went no further: the button below it did not start the block again.
  EXPECT_TRUE(window_->drawList().find("SayBox").empty());
}

TEST_F(SdlWindowTest, TypingGoesIntoTheFocusedFieldOnly) {
  load("Demo");
  typeText("무시");  // no field has the keyboard yet
  auto* field = engine_->find("Canvas/Name")->getComponent<InputField>();
  EXPECT_EQ(field->text, "");

  click(centre("Canvas/Name"));
  frames(1);
  EXPECT_TRUE(field->focused());
  EXPECT_TRUE(SDL_IsTextInputActive());
  typeText("민지");
  EXPECT_EQ(field->text, "민지");
  EXPECT_EQ(engine_->find("Canvas/Echo")->getComponent<Text>()->text, "민지");
  EXPECT_EQ(window_->drawList().textOf("Canvas/Name"), "민지");
  EXPECT_EQ(window_->drawList().find("Caret", "Canvas/Name").size(), 1u);

  key(SDLK_BACKSPACE);  // one Korean syllable is one character
  EXPECT_EQ(field->text, "민");

  click({360, 1100});  // a tap elsewhere takes the keyboard away
  frames(1);
  EXPECT_FALSE(field->focused());
  EXPECT_FALSE(SDL_IsTextInputActive());
  EXPECT_TRUE(window_->drawList().find("Caret", "Canvas/Name").empty());
}

TEST_F(SdlWindowTest, FillAmountSliderToggleAndDisabledLook) {
  load("SdlControls");
  const DrawList& list = window_->drawList();
  auto gauge = list.find("Fill", "Canvas/Gauge");
  ASSERT_EQ(gauge.size(), 1u);
  EXPECT_FLOAT_EQ(gauge[0]->rect.w, 200);  // half of 400, from the left edge

  auto picture = window_->grab();
  const CanvasView& v = window_->view();
  Color left = picture.at({150, 150}, v), right = picture.at({450, 150}, v);
  EXPECT_GT(left.r, 0.9f);
  EXPECT_LT(left.g, 0.1f);
  EXPECT_LT(right.r + right.g + right.b, 0.05f);

  auto handle = list.find("SliderHandle", "Canvas/Volume");
  ASSERT_EQ(handle.size(), 1u);
  EXPECT_NEAR(handle[0]->rect.x + handle[0]->rect.w / 2, 200, 0.5f);  // 100 + 0.25 * 400
  EXPECT_NEAR(list.find("SliderFill", "Canvas/Volume")[0]->rect.w, 100, 0.5f);

  EXPECT_EQ(list.find("Check", "Canvas/Sound").size(), 1u);
  auto locked = list.find("Fill", "Canvas/Locked");
  ASSERT_EQ(locked.size(), 1u);
  EXPECT_LT(locked[0]->color.a, 1.0f);  // a button that cannot be pressed is drawn faded

  auto runs = list.find("Text", "Canvas/Rule");
  ASSERT_GE(runs.size(), 3u);
  EXPECT_EQ(runs[0]->text, "빨강");
  EXPECT_FLOAT_EQ(runs[0]->color.r, 1);
  EXPECT_FLOAT_EQ(runs[0]->color.g, 0);
  EXPECT_NEAR(runs[0]->rect.x, 40 + 64, 0.5f);  // indent=10% of 640
  EXPECT_TRUE(runs.back()->bold);

  // Dragging the handle moves the value with the pointer.
  click({200, 330}, true, false);
  motion({400, 330});
  click({400, 330}, false, true);
  EXPECT_NEAR(engine_->find("Canvas/Volume")->getComponent<Slider>()->value, 0.75f, 0.01f);
}

}  // namespace
}  // namespace horror
