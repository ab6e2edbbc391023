#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "support/TestEngine.h"
#include "platform/core/Engine.h"
#include "platform/simulated/SimulatedArTracker.h"
#include "platform/simulated/SimulatedQrReader.h"
#include "platform/backends/opencv/CameraArTracker.h"
#include "platform/backends/opencv/CameraSystem.h"
#include "platform/backends/opencv/QrGridReader.h"
#include "platform/backends/opencv/QrScanner.h"
#include "platform/backends/opencv/SyntheticView.h"
#include "platform/backends/opencv/TagArt.h"
#include "platform/script/Script.h"

namespace horror {
namespace {

// Tags are drawn once for the whole suite; the tracker's targets take most of the set-up time.
class CameraTracker : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (int i = 0; i < kTagCount; ++i) tags().push_back(makeTagPicture(i));
  }
  static std::vector<cv::Mat>& tags() {
    static std::vector<cv::Mat> t;
    return t;
  }
  void SetUp() override {
    for (int i = 0; i < kTagCount; ++i) tracker.addTarget(tagName(i), tags()[i], 0.15);
  }
  // A moderate view (half the frame high, tilted 25°) of tag `i`, or an empty scene for -1.
  cv::Mat view(int i, std::uint32_t seed, double roll = 30) {
    SeededRandom rnd(seed);
    cv::Mat bg = sv.background(rnd);
    if (i < 0) return bg;
    ViewConditions c;
    c.scale = 0.5, c.tiltDeg = 25, c.tiltAxisDeg = 40, c.rollDeg = roll, c.noiseSigma = 3;
    return sv.render(tags()[i], bg, c, rnd).frame;
  }
  std::vector<ArEvent> feed(const cv::Mat& frame) {
    tracker.process(frame);
    return tracker.poll();
  }

  SyntheticView sv;
  CameraArTracker tracker;
};

TEST_F(CameraTracker, FindsEachArmedTagWithinThreeFramesAndLosesItAfterTheHysteresis) {
  for (int t = 0; t < kTagCount; ++t) {
    SCOPED_TRACE(tagName(t));
    tracker.arm(tagName(t), true);
    int foundAt = -1;
    for (int f = 0; f < 3 && foundAt < 0; ++f) {
      auto ev = feed(view(t, 100 + t, 30 + f));  // the tag moves a little from frame to frame
      if (!ev.empty()) {
        ASSERT_EQ(ev.size(), 1u);
        EXPECT_EQ(ev[0].target, tagName(t));
        EXPECT_TRUE(ev[0].found);
        foundAt = f;
      }
    }
    ASSERT_GE(foundAt, 0) << "not found within 3 frames";
    EXPECT_TRUE(tracker.tracked(tagName(t)));
    ASSERT_TRUE(tracker.pose(tagName(t)).has_value());
    EXPECT_GT(tracker.pose(tagName(t))->distanceMetres(), 0);
    // One bad frame does not lose it ...
    EXPECT_TRUE(feed(view(-1, 7)).empty());
    EXPECT_TRUE(feed(view(t, 100 + t, 33)).empty());
    // ... a view without it for the hysteresis does, on its last frame.
    TrackerOptions opts;
    for (int f = 1; f < opts.lostAfter; ++f) EXPECT_TRUE(feed(view(-1, 7)).empty()) << "frame " << f;
    auto ev = feed(view(-1, 7));
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_FALSE(ev[0].found);
    EXPECT_FALSE(tracker.tracked(tagName(t)));
    tracker.arm(tagName(t), false);
  }
}

TEST_F(CameraTracker, FollowsAFoundTagWithoutSearchingEveryFrame) {
  tracker.arm("Tag_03", true);
  for (int f = 0; f < 3; ++f) feed(view(2, 5, 10 + f));
  ASSERT_TRUE(tracker.tracked("Tag_03"));
  int searched = 0;
  for (int f = 0; f < 10; ++f) {
    feed(view(2, 5, 13 + 0.5 * f));
    EXPECT_TRUE(tracker.tracked("Tag_03"));
    EXPECT_EQ(tracker.lastFrame().followed, 1);
    searched += tracker.lastFrame().searched;
  }
  EXPECT_EQ(searched, 0) << "a locked target must be followed, not detected again";
}

TEST_F(CameraTracker, NeverFindsAnotherTagThanTheArmedOne) {
  tracker.arm("Tag_01", true);
  for (int t = 1; t < kTagCount; ++t)
    for (int f = 0; f < 3; ++f) EXPECT_TRUE(feed(view(t, 200 + t * 10 + f)).empty()) << tagName(t);
  // Nor decoys of the same family.
  SeededRandom rnd(9);
  for (std::uint32_t d = 0; d < 4; ++d) {
    ViewConditions c;
    c.scale = 0.6;
    auto frame = sv.render(makeDecoyPicture(d), sv.background(rnd), c, rnd).frame;
    EXPECT_TRUE(feed(frame).empty()) << "decoy " << d;
  }
}

TEST_F(CameraTracker, SearchesOnlyArmedTargets) {
  EXPECT_FALSE(tracker.armed("Tag_02"));
  for (int f = 0; f < 4; ++f) {
    EXPECT_TRUE(feed(view(1, 300 + f)).empty());
    EXPECT_EQ(tracker.lastFrame().searched, 0);
  }
  tracker.arm("Nope", true);  // an unknown name arms nothing
  EXPECT_FALSE(tracker.armed("Nope"));
  // Disarming a tracked target loses it at once.
  tracker.arm("Tag_02", true);
  for (int f = 0; f < 3; ++f) feed(view(1, 300 + f));
  ASSERT_TRUE(tracker.tracked("Tag_02"));
  tracker.arm("Tag_02", false);
  auto ev = tracker.poll();
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_FALSE(ev[0].found);
  EXPECT_FALSE(tracker.tracked("Tag_02"));
}

TEST(QrScanner, DecodesTheFiveTagCodes) {
  SyntheticView sv;
  QrScanner qr;
  SeededRandom rnd(4);
  for (int i = 0; i < kTagCount; ++i) {
    ViewConditions c;
    c.scale = 0.6, c.tiltDeg = 20, c.rollDeg = 15.0 * i, c.noiseSigma = 2;
    auto frame = sv.render(makeQrPicture(tagName(i)), sv.background(rnd), c, rnd).frame;
    EXPECT_EQ(qr.decode(frame), std::vector<std::string>{tagName(i)});
  }
  EXPECT_TRUE(qr.decode(sv.background(rnd)).empty());
  // Scanning off: frames are not decoded; on: texts queue for poll and `sees` answers the last frame.
  ViewConditions c;
  auto frame = sv.render(makeQrPicture("Tag_05"), sv.background(rnd), c, rnd).frame;
  qr.process(frame);
  EXPECT_TRUE(qr.poll().empty());
  qr.setScanning(true);
  qr.process(frame);
  EXPECT_TRUE(qr.sees("Tag_05"));
  EXPECT_FALSE(qr.sees("Tag_04"));
  EXPECT_EQ(qr.poll(), std::vector<std::string>{"Tag_05"});
}

TEST(QrScanner, ReadsSmallBlurredCodes) {
  // Codes of two and a half to three pixels a module under a blur of over a pixel:
  // zxing-cpp on the frame reads none of them, the enlarged and sharpened second look must.
  struct View {
    double scale, tilt, roll, blur, noise, light;
  };
  const View views[] = {{0.19, 32, 273, 1.38, 6.3, 0.83}, {0.15, 22, 90, 1.08, 2.9, 0.99}, {0.17, 33, 353, 1.23, 3.1, 0.91}};
  SyntheticView sv;
  QrScanner qr;
  qr.setBudget(0);  // what the chain reads, however slow the machine
  SeededRandom rnd(21);
  int firstPass = 0;
  for (const View& v : views) {
    ViewConditions c;
    c.scale = v.scale, c.tiltDeg = v.tilt, c.tiltAxisDeg = 40, c.rollDeg = v.roll, c.blurSigma = v.blur,
    c.noiseSigma = v.noise, c.brightness = v.light;
    cv::Mat frame = sv.render(makeQrPicture("Tag_04"), sv.background(rnd), c, rnd).frame, gray;
    cv::cvtColor(frame, gray, cv::COLOR_BGR2GRAY);
    firstPass += !qr.zxingOnly(gray).empty();
    EXPECT_EQ(qr.decode(gray), std::vector<std::string>{"Tag_04"}) << "scale " << v.scale << ", blur " << v.blur;
  }
  EXPECT_EQ(firstPass, 0);  // else the set would not test the second look
}

TEST(QrScanner, DecodesInTheBackground) {
  SyntheticView sv;
  QrScanner qr;
  SeededRandom rnd(5);
  ViewConditions c;
  c.scale = 0.6, c.noiseSigma = 2;
  auto code = sv.render(makeQrPicture("Tag_02"), sv.background(rnd), c, rnd).frame;
  auto empty = sv.background(rnd);
  qr.setBackground(true);
  qr.setScanning(true);
  // A frame handed to an idle worker is always decoded; frames after it, while the
  // worker is busy, may be skipped, so only the first of each kind is relied on.
  for (const cv::Mat* frame : {&code, &empty}) {
    for (int i = 0; i < 3; ++i) qr.process(*frame);
    qr.finish();
    EXPECT_EQ(qr.sees("Tag_02"), frame == &code);
  }
  auto texts = qr.poll();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Tag_02"), static_cast<long>(texts.size()));
  // The worker is joined with a frame on it: nothing is left running.
  qr.process(code);
  qr.setBackground(false);
  EXPECT_TRUE(qr.sees("Tag_02"));
}

TEST(QrScanner, ReadsACodeWithOneFinderSquareCovered) {
  // A thumb over each corner in turn that holds a finder square; the other two place
  // the grid and error correction restores the covered modules.
  SyntheticView sv;
  QrScanner qr;
  QrGridReader grid;
  SeededRandom rnd(11);
  qr.setBudget(0);  // what the chain reads, however slow the machine
  cv::Mat code = makeQrPicture("Tag_03");
  int module = code.cols / (21 + 2 * kQrQuietModules);
  const cv::Point corners[] = {{0, 0}, {code.cols - 12 * module, 0}, {0, code.rows - 12 * module}};
  for (const cv::Point& at : corners) {
    cv::Mat covered = code.clone();
    cv::rectangle(covered, cv::Rect(at, cv::Size(12 * module, 12 * module)), cv::Scalar(90, 60, 50), cv::FILLED);
    ViewConditions c;
    c.scale = 0.7, c.tiltDeg = 15, c.rollDeg = 30, c.noiseSigma = 2;
    auto frame = sv.render(covered, sv.background(rnd), c, rnd).frame;
    cv::Mat gray;
    cv::cvtColor(frame, gray, cv::COLOR_BGR2GRAY);
    EXPECT_EQ(grid.finders(gray).size(), 2u) << "covered at " << at;
    EXPECT_EQ(qr.decode(frame), std::vector<std::string>{"Tag_03"}) << "covered at " << at << " ran out " << qr.ranOut();
  }
}

// The engine side: a folder of frames played by the game clock.
class CameraFeed : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("horror-camera-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    config.log = std::make_shared<Log>();
    config.log->setStderr(false);
    config.log->setCapture(true);
    config.frameDelta = 1.0 / 30;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // `count` pictures, numbered on from the last ones, of Tag_01 (or of the empty scene).
  void writeFrames(bool withTag, int count) {
    for (int i = 0; i < count; ++i, ++written) {
      SeededRandom rnd(77);
      cv::Mat bg = sv.background(rnd);
      ViewConditions c;
      c.scale = 0.55, c.tiltDeg = 15, c.rollDeg = 10 + 0.3 * written, c.noiseSigma = 2;
      char name[16];
      std::snprintf(name, sizeof name, "%04d.png", written);
      cv::imwrite((dir / name).string(), withTag ? sv.render(tag, bg, c, rnd).frame : bg);
    }
  }
  std::vector<std::string> cameraLines(Engine& e) {
    std::vector<std::string> out;
    for (auto& l : e.log().captured())
      if (l.rfind("camera:", 0) == 0) out.push_back(l);
    return out;
  }
  std::filesystem::path dir;
  EngineConfig config;
  SyntheticView sv;
  cv::Mat tag = makeTagPicture(0);
  int written = 0;
};

TEST_F(CameraFeed, PlaysAFolderByTheClockAndTracksTheTagThroughIt) {
  // 30 frames/s: tag for 1.5 s, gone for 1 s, back for 1 s.
  writeFrames(true, 45);
  writeFrames(false, 30);
  writeFrames(true, 30);
  Engine engine(config);
  auto system = installCamera(engine, dir.string());
  ASSERT_TRUE(system->hasSource());
  auto* tracker = engine.service<ArTracker>();
  ASSERT_NE(tracker, nullptr);
  tracker->arm("Tag_01", true);
  std::vector<std::pair<long, bool>> changes;
  for (int f = 0; f < 110; ++f) {
    engine.step();
    for (auto& ev : tracker->poll()) changes.emplace_back(system->framesProcessed() - 1, ev.found);
  }
  // Found within 3 frames of each appearance; lost within the hysteresis of leaving.
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_TRUE(changes[0].second);
  EXPECT_LE(changes[0].first, 2);
  EXPECT_FALSE(changes[1].second);
  EXPECT_GE(changes[1].first, 45);
  EXPECT_LE(changes[1].first, 45 + TrackerOptions{}.lostAfter);
  EXPECT_TRUE(changes[2].second);
  EXPECT_GE(changes[2].first, 75);
  EXPECT_LE(changes[2].first, 77);
  // The folder ends with one line and the game goes on.
  EXPECT_FALSE(system->hasSource());
  auto lines = cameraLines(engine);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "camera: end of pictures in " + dir.string());
}

TEST_F(CameraFeed, SourceErrorsGiveOneLineAndTheGameGoesOn) {
  std::ofstream(dir / "broken.mp4") << "not a video";
  const std::pair<std::string, std::string> cases[] = {
      {"/dev/video97", "camera: no device /dev/video97"},
      {"webcam:x", "camera: not a camera device: webcam:x"},
      {(dir / "broken.mp4").string(), "camera: cannot read video file " + (dir / "broken.mp4").string()},
      {(dir / "missing.mp4").string(), "camera: no video file " + (dir / "missing.mp4").string()},
      {dir.string(), "camera: no PNG or JPEG pictures in " + dir.string()},
  };
  for (auto& [where, line] : cases) {
    SCOPED_TRACE(where);
    Engine engine(config);
    config.log->clearCapture();
    auto& keep = engine.createObject("Keep");
    auto system = installCamera(engine, where);
    for (int f = 0; f < 3; ++f) engine.step();
    EXPECT_FALSE(system->hasSource());
    EXPECT_EQ(cameraLines(engine), std::vector<std::string>{line});
    EXPECT_EQ(engine.find("Keep"), &keep);
    // The torch is still recorded.
    engine.service<ArTracker>()->setTorch(true);
    EXPECT_TRUE(engine.service<ArTracker>()->torch());
  }
}

// `camera SOURCE` under a running scene. A source that cannot be opened fails the line
// with the one camera line and changes nothing; a good one brings in the camera tracker
// with the simulated one's armed tags, torch and QR scan, and the scene's tag content
// starts from what the camera sees.
TEST_F(CameraFeed, TheCameraCommandTakesOverFromTheSimulatedBackendsInARunningScene) {
  writeFrames(true, 10);
  Engine engine(config);
  auto simulated = installSimulatedArTracker(engine);
  installSimulatedQrReader(engine)->setScanning(true);
  test::loadText(engine, R"({"objects": [{"name": "T1", "components": [{"type": "ImageTarget", "targetName": "Tag_01"}],
                                           "children": [{"name": "Ghost"}]}]})");
  simulated->setInView("Tag_01", true);
  simulated->setTorch(true);
  engine.step();
  ASSERT_TRUE(engine.find("Ghost"));
  struct : ScriptHost {
    Engine* e = nullptr;
    Engine& engine() override { return *e; }
    void restart() override {}
  } host;
  host.e = &engine;
  auto camera = [&](const std::filesystem::path& where) {
    return runScriptLine(std::get<ScriptLine>(parseScriptLine("camera \"" + where.string() + "\"", 1)), host);
  };
  const auto missing = dir / "missing.avi";
  const std::string failure = "camera: no video file " + missing.string();
  EXPECT_EQ(camera(missing), failure);
  EXPECT_EQ(engine.service<ArTracker>(), simulated.get());
  EXPECT_TRUE(engine.find("Ghost"));
  EXPECT_EQ(cameraLines(engine), std::vector<std::string>{failure});

  EXPECT_EQ(camera(dir), std::nullopt);  // plays the folder's first picture
  auto* tracker = engine.service<CameraArTracker>();
  ASSERT_NE(tracker, nullptr);
  EXPECT_EQ(engine.service<ArTracker>(), tracker);
  EXPECT_TRUE(tracker->armed("Tag_01"));
  EXPECT_FALSE(tracker->armed("Tag_02"));
  EXPECT_TRUE(tracker->torch());
  EXPECT_TRUE(engine.service<QrReader>()->scanning());
  EXPECT_FALSE(engine.find("Ghost"));  // not yet found by the camera
  test::steps(engine, 3);
  EXPECT_TRUE(engine.find("Ghost"));

  // Once installed, a bad source leaves the camera tracker and the scene without frames.
  config.log->clearCapture();
  EXPECT_EQ(camera(missing), failure);
  EXPECT_EQ(engine.service<ArTracker>(), tracker);
  EXPECT_FALSE(engine.service<CameraSystem>()->hasSource());
  EXPECT_EQ(cameraLines(engine), std::vector<std::string>{failure});
  EXPECT_TRUE(engine.find("T1"));
}

}  // namespace
}  // namespace horror
