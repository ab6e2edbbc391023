/*
 * Checks the audio and video components without playing anything: sound requests land in a
 * recording backend as a list of events, and a video's end is counted in engine frames.
 */
#include <gtest/gtest.h>

#include "support/TestEngine.h"
#include "platform/components/AudioSource.h"
#include "platform/components/VideoPlayer.h"

namespace horror::test {
namespace {

TEST(Media, AudioSourceRecordsPlayStopOneShotAndFallsSilentWhenHidden) {
  auto e = makeEngine();
  GameObject& o = e->createObject("Speaker");
  auto& src = o.addComponent<AudioSource>();
  src.clip.path = "sounds/wind.ogg";
  src.Play();
  src.PlayOneShot();
  // Hiding the object is what adds the "stop" event; the test never calls Stop itself.
  o.setActive(false);
  auto& rec = dynamic_cast<RecordingAudio&>(e->audio()).record;
  EXPECT_EQ(rec.events(), (std::vector<std::string>{"play Speaker sounds/wind.ogg", "oneshot Speaker sounds/wind.ogg",
                                                    "stop Speaker"}));
  EXPECT_FALSE(src.isPlaying());
}

TEST(Media, VideoEndsAfterItsLengthOnTheVirtualClock) {
  auto e = makeEngine();
  GameObject& o = e->createObject("Logo");
  auto& v = o.addComponent<VideoPlayer>();
  v.length = 0.5f;  // 30 frames
  int finished = 0;
  v.addFinishListener([&] { ++finished; });
  e->step();
  v.Play();
  // At 60 frames a second, 29 frames come to about 0.483 s, short of the 0.5 s length. The next
  // step is the thirtieth and ends it.
  steps(*e, 29);
  EXPECT_TRUE(v.isPlaying());
  EXPECT_FALSE(logged(*e, "video ended: Logo"));
  e->step();
  EXPECT_FALSE(v.isPlaying());
  EXPECT_EQ(finished, 1);
  EXPECT_TRUE(logged(*e, "video ended: Logo"));  // what a browser run waits on
}

}  // namespace
}  // namespace horror::test
