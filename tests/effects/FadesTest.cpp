/*
 * Runs small scenes written as JSON on a headless engine and checks fades and screen captures
 * frame by frame. Each test builds its own engine, steps it by hand and then reads component
 * colours, recorded audio events or files on disk. Timing is counted in steps, so the expected
 * numbers hold for 60 frames per second. Capture tests write to temporary folders named after the
 * process id and remove them at the end.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "support/TestEngine.h"
#include "effects/FadeImage.h"
#include "effects/FadeSprite.h"
#include "effects/TextFade.h"
#include "effects/screenshot.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneLoader.h"
#include "platform/components/ui/Image.h"
#include "platform/components/ui/Text.h"

namespace horror {
namespace {

using test::engineWith;

// Frames of the first rise (alpha going up from 0) and of the fall that follows.
std::pair<int, int> blinkFrames(Engine& e, const std::function<float()>& alpha) {
  // Compares each frame's alpha with the one before. Frames with no change before the fall count
  // for neither side, so a pause at the peak does not lengthen the rise. The 1000-frame limit ends
  // the loop if the alpha never turns.
  int rising = 0, falling = 0;
  float last = alpha();
  EXPECT_EQ(last, 0.0f);
  for (int frame = 0; frame < 1000; ++frame) {
    e.step();
    float a = alpha();
    // Once falling has begun, a higher alpha no longer counts as rising and reaches the break
    // below, so only the first cycle is measured.
    if (a > last && falling == 0)
      ++rising;
    else if (a < last)
      ++falling;
    else if (falling > 0)
      break;  // rising again
    last = a;
  }
  return {rising, falling};
}

TEST(FadesTest, BlinkCyclesAtSixtyFramesPerSecond) {
  struct Case {
    const char* type;
    // Expected lengths in frames: 120 is 2 s and 60 is 1 s, so TextFade falls twice as fast as it
    // rises.
    int in, out;
  } cases[] = {{"FadeImage", 120, 120}, {"TextFade", 120, 60}};
  for (auto& c : cases) {
    bool image = std::string(c.type) == "FadeImage";
    auto e = engineWith(std::string(R"({"objects":[{"name":"X","components":[{"type":")") + (image ? "Image" : "Text") +
                        R"("},{"type":")" + c.type + R"("}]}]})");
    GameObject* x = e->find("X");
    auto alpha = [&]() { return image ? x->getComponent<Image>()->color.a : x->getComponent<Text>()->color.a; };
    auto [up, down] = blinkFrames(*e, alpha);
    EXPECT_EQ(up, c.in) << c.type;
    EXPECT_EQ(down, c.out) << c.type;
  }
}

TEST(FadesTest, FadeSpriteHoldsFadesAndRemoves) {
  auto e = engineWith(R"({"objects":[{"name":"G","components":[
      {"type":"SpriteRenderer","color":[1,1,1,0.5]},{"type":"AudioSource","clip":"fades/scream.wav"},
      {"type":"FadeSprite","fadeTime":0,"isSpawned":true}]},
      {"name":"H","components":[{"type":"SpriteRenderer","color":[1,1,1,0.5]},{"type":"FadeSprite","fadeTime":5,"isNotAudio":true}]}]})");
  auto& audio = dynamic_cast<RecordingAudio&>(e->audio());
  // Checked before the first step, so the sound has already been requested by the time the scene
  // is loaded.
  ASSERT_EQ(audio.record.events().size(), 1u);  // H has isNotAudio
  EXPECT_EQ(audio.record.events()[0], "oneshot G fades/scream.wav");
  e->step();
  // The first hold shows the authored alpha, captured after the routine set 1.
  EXPECT_FLOAT_EQ(e->find("H")->getComponent<FadeSprite>()->color().a, 0.5f);
  // fadeTime 0: the fade-out has begun in the first frame.
  EXPECT_EQ(e->find("G")->getComponent<FadeSprite>()->startTime(), static_cast<float>(e->clock().time()));
  // Starts at 1 because the step above already belongs to the fade. The loop looks for the
  // object's removal, with 200 as a limit.
  int frames = 1;
  while (e->findAny("G") && frames < 200) e->step(), ++frames;
  // One second of fade sampled every 0.02 s (two frames at 60 fps), one sample after 0.
  EXPECT_GT(frames, 60);
  // The fade follows the clock and not the number of samples: 50 samples of two frames each would
  // take 100 frames, well past this bound.
  EXPECT_LT(frames, 70);
  EXPECT_EQ(e->findAny("G"), nullptr);
}

// With no SpriteRenderer to fade, the object is deactivated but still exists, unlike G above,
// which is removed. The 80 steps outlast the 60 frames of a one-second fade.
TEST(FadesTest, FadeSpriteWithoutPictureOnlyHides) {
  auto e =
      engineWith(R"({"objects":[{"name":"B","components":[{"type":"FadeSprite","fadeTime":0,"isNotAudio":true}]}]})");
  for (int i = 0; i < 80; ++i) e->step();
  GameObject* b = e->findAny("B");
  ASSERT_NE(b, nullptr);
  EXPECT_FALSE(b->activeSelf());
  EXPECT_TRUE(dynamic_cast<RecordingAudio&>(e->audio()).record.events().empty());
}

TEST(FadesTest, TheCaptureKeyHasOneSpellingWhoeverSendsIt) {
  // The window sends "space", scripts write "Space": both are the same key.
  const std::pair<const char*, const char*> names[] = {
      {"space", "space"}, {"Space", "space"}, {"SPACE", "space"}, {"Left Shift", "left_shift"}, {"F12", "f12"}};
  for (auto [in, out] : names) EXPECT_EQ(Input::keyName(in), out) << in;
  auto dir = std::filesystem::temp_directory_path() / ("horror-capture-key-" + std::to_string(::getpid()));
  auto e = engineWith(R"({"objects":[{"name":"C","components":[{"type":"screenshot"}]}]})");
  e->settings().set("captures_dir", dir.string());
  e->setResolution(36, 64);
  int shots = 0;
  for (const char* key : {"space", "Space", "return"}) {
    e->input().queueKey(key);
    e->step();
    // The name comes from the clock after the step, so each key press looks for its own file and
    // an earlier capture cannot satisfy a later check.
    const bool taken = std::filesystem::exists(dir / screenshot::fileName(e->clock().time()));
    EXPECT_EQ(taken, std::string(key) != "return") << key;
    shots += taken;
  }
  EXPECT_EQ(shots, 2);
  std::filesystem::remove_all(dir);
}

TEST(FadesTest, CaptureNameAndSize) {
  // Whole seconds are written without a decimal point, so 3 gives shot_3.png.
  EXPECT_EQ(screenshot::fileName(12.5), "shot_12.5.png");
  EXPECT_EQ(screenshot::fileName(3), "shot_3.png");
  EXPECT_EQ(screenshot::fileName(0.1), "shot_0.1.png");

  auto dir = std::filesystem::temp_directory_path() / ("horror-captures-" + std::to_string(::getpid()));
  auto e = engineWith(R"({"objects":[{"name":"C","components":[{"type":"screenshot","TakeAShot":true}]}]})");
  // The subfolder does not exist yet, so the capture has to create it.
  e->settings().set("captures_dir", (dir / "sub").string());
  e->setResolution(36, 64);
  e->step();
  EXPECT_FALSE(std::filesystem::exists(dir / "sub"));  // the flag alone takes no capture
  e->input().queueKey("Space");
  e->step();
  auto file = dir / "sub" / screenshot::fileName(e->clock().time());
  std::ifstream in(file, std::ios::binary);
  ASSERT_TRUE(in) << file;
  unsigned char h[24];
  in.read(reinterpret_cast<char*>(h), 24);
  // A PNG starts with one non-text byte followed by the letters PNG, hence the offset of 1.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(h) + 1, 3), "PNG");
  // PNG stores its numbers with the high byte first. The width is at byte 16 and the height at
  // byte 20, so 24 bytes of the file are enough.
  auto be = [&](int at) { return (h[at] << 24) | (h[at + 1] << 16) | (h[at + 2] << 8) | h[at + 3]; };
  // The picture has twice the resolution in both directions: 36 becomes 72 and 64 becomes 128.
  EXPECT_EQ(be(16), 72);
  EXPECT_EQ(be(20), 128);
  EXPECT_FALSE(e->find("C")->getComponent<screenshot>()->TakeAShot);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace horror
