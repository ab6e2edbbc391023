/*
 * Checks the mission briefing: CurrentMission takes the stage from SceneMgr and the picture
 * addresses from SaveManager, then fills texts, camera button, flowchart variable and picture. The
 * fixture provides a fake HttpClient, loads a scene holding these components and steps the engine.
 * Downloads are answered on worker threads, so a test that expects a picture must call settle,
 * which waits for the answers before playing further frames. The other tests load with downloads
 * off and need single steps only.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/TestEngine.h"
#include "platform/services/Http.h"
#include "platform/components/flowchart/Flowchart.h"
#include "platform/components/ui/Image.h"
#include "platform/components/ui/Text.h"
#include "progress/CameraBtn.h"
#include "progress/CurrentMission.h"
#include "progress/SaveManager.h"
#include "progress/SceneMgr.h"

namespace horror::test {
namespace {

// Answers picture downloads from a worker thread: addresses ending in ".png" give a
// 2x1 texture, everything else fails as a bad image would.
class FakeHttp : public HttpClient {
 public:
  // The workers use this object's members, so they must finish before those are destroyed.
  // Destroying a std::thread that is still joinable would also end the program.
  ~FakeHttp() override {
    for (auto& t : workers_) t.join();
  }
  Async<HttpResponse> get(const std::string&) override { return fail<HttpResponse>(); }
  Async<HttpResponse> postForm(const std::string&, const std::vector<FormPart>&) override {
    return fail<HttpResponse>();
  }
  Async<ImageResponse> getImage(const std::string& url) override {
    requested.push_back(url);
    Async<ImageResponse> a;
    // The worker gets its own copy of the Async. Completing that copy has to reach the one
    // returned to the caller, so copies must share their state.
    workers_.emplace_back([this, a, url] {
      ImageResponse r;
      if (url.size() > 4 && url.substr(url.size() - 4) == ".png") {
        r.ok = true;
        r.status = 200;
        // Two by one pixels at four bytes each make the 8 bytes. The address goes in as the
        // source, by which the tests recognise the picture.
        r.texture = std::make_shared<Texture>(Texture{2, 1, std::vector<std::uint8_t>(8, 255), url});
      } else {
        // The address "null" is answered like a request that never got through, with status 0;
        // others that do not end in ".png" arrive with 200 but hold no image.
        r.status = url == "null" ? 0 : 200;
        r.error = "not an image";
      }
      a.complete(std::move(r));
      // Counted after complete, with release order, so whoever reads the new count with acquire
      // also sees the finished answer.
      answered.fetch_add(1, std::memory_order_release);
    });
    return a;
  }
  // Written by the thread that calls getImage, not by the workers, so it needs no lock.
  std::vector<std::string> requested;
  std::atomic<std::size_t> answered{0};

 private:
  // Returns an answer that is already completed with a default response, so no thread is involved.
  template <class T>
  Async<T> fail() {
    Async<T> a;
    a.complete(T{});
    return a;
  }
  std::vector<std::thread> workers_;
};

class Briefing : public ::testing::Test {
 protected:
  void SetUp() override { e->provide<HttpClient>(http); }
  // The long-lived objects with a stage whose mission scene is `toScene`.
  void load(const std::string& toScene, bool isImage, bool isFirstGPS = false) {
    // tScene1 to tScene5 and SceneNames list the same scenes in different orders: 03.Puzzle is
    // fourth in one and second in the other. A slot looked up in the wrong list therefore shows up
    // as a wrong address. toScene is pasted into the JSON as it is, so it must not contain quotes
    // or backslashes.
    loadText(*e, R"({"objects": [
      {"name": "GameManager", "components": [{"type": "SaveManager",
        "locImage1": "http://img/1.png", "locImage2": "http://img/2.png", "locImage3": "null",
        "locImage4": "http://img/4.png", "locImage5": "http://img/5.jpg",
        "tScene1": "03.Nonsense", "tScene2": "03.Spell", "tScene3": "03.Mugoonghwa", "tScene4": "03.Puzzle",
        "tScene5": "04.Final", "isImage4": "TRUE", "isImage2": "false"}]},
      {"name": "Router", "components": [{"type": "SceneMgr", "_toScene": ")" +
                     toScene +
                     R"(", "_missionTitle": "폐교의 복도", "_missionPoint": 300, "_targetAR": "Tag_02",
        "_targetQR": "QR_02", "isFirstGPS": )" +
                     (isFirstGPS ? "true" : "false") + R"(}]},
      {"name": "Flowchart", "components": [{"type": "Flowchart", "variables": {"Target": {"type": "string", "value": "x"}}}]},
      {"name": "Panel", "components": [{"type": "CameraBtn"}, {"type": "ImageOrGpsChecker", "imageObjs": "Picture",
        "gpsObjs": "Guidance"}, {"type": "CurrentMission", "missionTitle": ["T1", "T2"], "missionPoint": ["P1", "P2"],
        "cb": "Panel", "fc": "Flowchart", "SceneImage": "Picture", "isImage": )" +
                     (isImage ? "true" : "false") + R"(,
        "SceneNames": ["03.Nonsense", "03.Puzzle", "03.Mugoonghwa", "03.Spell", "04.Final"]}]},
      {"name": "T1", "components": [{"type": "Text"}]}, {"name": "T2", "components": [{"type": "Text"}]},
      {"name": "P1", "components": [{"type": "Text"}]}, {"name": "P2", "components": [{"type": "Text"}]},
      {"name": "Picture", "components": [{"type": "Image"}]}, {"name": "Guidance"}]})");
  }
  std::string text(const char* path) { return e->findAny(path)->getComponent<Text>()->text; }
  // Gives the address of the picture on show, or an empty string while the Image has no texture.
  std::string shownPicture() {
    auto& t = e->find("Picture")->getComponent<Image>()->texture();
    return t ? t->source : "";
  }
  // Lets the briefing send its request, waits (bounded) until the fake has answered
  // on its worker thread, then plays the frames in which the routine resumes.
  void settle() {
    e->step();
    // Waits for about five seconds at the least before giving up. Without any request 0 < 0 is
    // false, and the loop ends at once.
    for (int i = 0; i < 5000 && http->answered.load(std::memory_order_acquire) < http->requested.size(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    steps(*e, 2);
  }
  std::unique_ptr<Engine> e = makeEngine();
  std::shared_ptr<FakeHttp> http = std::make_shared<FakeHttp>();
};

TEST_F(Briefing, FillsThePanelAndArmsTheButtons) {
  load("03.Puzzle", false);
  e->step();
  EXPECT_EQ(text("T1"), "폐교의 복도");
  EXPECT_EQ(text("T2"), "폐교의 복도");
  EXPECT_EQ(text("P1"), "300P");
  EXPECT_EQ(text("P2"), "300P");
  auto* cb = e->find("Panel")->getComponent<CameraBtn>();
  EXPECT_EQ(cb->targetAR, "Tag_02");
  EXPECT_EQ(cb->targetQR, "QR_02");
  EXPECT_EQ(cb->targetScene, "03.Puzzle");
  EXPECT_TRUE(http->requested.empty());  // isImage off: no download
}

TEST_F(Briefing, PictureSlots) {
  // The address follows the tScene number: 03.Puzzle is tScene4 and loads locImage4, 03.Spell is
  // tScene2 and loads locImage2. A scene found in no slot requests nothing.
  const struct {
    const char* scene;
    const char* url;    // "" when no download starts
    const char* shown;  // the picture shown afterwards
  } cases[] = {
      {"03.Nonsense", "http://img/1.png", "http://img/1.png"},
      {"03.Puzzle", "http://img/4.png", "http://img/4.png"},
      {"03.Spell", "http://img/2.png", "http://img/2.png"},
      {"03.Mugoonghwa", "null", ""},  // a failed download leaves the picture as it was
      {"04.Final", "http://img/5.jpg", ""},
      {"99.Unlisted", "", ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.scene);
    e = makeEngine();
    http = std::make_shared<FakeHttp>();
    // The framework has run SetUp just once, for the first engine, so the new one needs its
    // HttpClient provided by hand before loading.
    SetUp();
    load(c.scene, true);
    settle();
    // An empty url has the terminator as its first character, which selects the empty list.
    EXPECT_EQ(http->requested, c.url[0] ? std::vector<std::string>{c.url} : std::vector<std::string>{});
    EXPECT_EQ(shownPicture(), c.shown);
  }
}

TEST_F(Briefing, TargetCarriesTheMissionOnTheFirstBriefingOnly) {
  load("03.Spell", false, false);
  e->step();
  auto* fc = e->find("Flowchart")->getComponent<Flowchart>();
  // The variable starts as "x", so both this value and the empty one below must have been written
  // by the briefing.
  EXPECT_EQ(fc->getStringVariable("Target"), "03.Spell");
  EXPECT_TRUE(SceneMgr::instance->isFirstGPS);
  load("03.Spell", false, true);  // opened again without a new clear
  e->step();
  // Looked up again because the second load built another Flowchart; fc belongs to the first.
  EXPECT_EQ(e->find("Flowchart")->getComponent<Flowchart>()->getStringVariable("Target"), "");
}

TEST_F(Briefing, PictureOrGuidanceFollowsTheSavePoint) {
  load("03.Puzzle", false);
  e->step();
  auto* picture = e->find("Picture");
  auto* guidance = e->find("Guidance");
  EXPECT_TRUE(picture->activeSelf());  // no save point yet: both as authored
  EXPECT_TRUE(guidance->activeSelf());
  // The flag with the save point's number decides: 03.Puzzle is tScene4 and isImage4 is "TRUE",
  // while isImage2 is "false" for 03.Spell. 03.Nonsense has no flag set and "elsewhere" matches no
  // slot, so both give the guidance.
  const struct {
    const char* saved;
    bool picture;
  } cases[] = {{"03.Puzzle", true}, {"03.Spell", false}, {"03.Nonsense", false}, {"elsewhere", false}};
  for (auto& c : cases) {
    // Changed while the scene runs: one frame is enough for the two objects to swap, in either
    // direction.
    SaveManager::instance->savedTScene = c.saved;
    e->step();
    EXPECT_EQ(picture->activeSelf(), c.picture) << c.saved;
    EXPECT_EQ(guidance->activeSelf(), !c.picture) << c.saved;
  }
}

}  // namespace
}  // namespace horror::test
