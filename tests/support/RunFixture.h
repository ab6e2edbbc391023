// An engine with the run's long-lived objects (the "GameManager" object with
// GameManager and SaveManager, the router SceneMgr) on a memory store, the test
// scenes of tests/scenes, and a fake HTTP client answering from a list.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <mutex>

#include "support/TestEngine.h"
#include "platform/core/Engine.h"
#include "platform/services/Http.h"
#include "platform/simulated/MemoryKeyValueStore.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneLoader.h"
#include "progress/GameManager.h"
#include "progress/SaveManager.h"
#include "progress/SceneMgr.h"

namespace horror::test {

// Answers requests at once with the queued answers (an empty body and status 0,
// as a failed request, when none is queued), and records what was sent.
class RunHttp : public HttpClient {
 public:
  struct Sent {
    std::string url;
    std::vector<FormPart> parts;
  };
  Async<HttpResponse> get(const std::string& url) override { return answer(url, {}); }
  Async<HttpResponse> postForm(const std::string& url, const std::vector<FormPart>& parts) override {
    return answer(url, parts);
  }
  Async<ImageResponse> getImage(const std::string&) override {
    Async<ImageResponse> a;
    a.complete({});
    return a;
  }
  void queue(long status, std::string body) { answers.push_back({status >= 200 && status < 300, status, body, ""}); }

  std::vector<Sent> sent;
  std::deque<HttpResponse> answers;

 private:
  Async<HttpResponse> answer(const std::string& url, const std::vector<FormPart>& parts) {
    sent.push_back({url, parts});
    Async<HttpResponse> a;
    HttpResponse r;
    if (!answers.empty()) {
      r = answers.front();
      answers.pop_front();
    }
    a.complete(r);
    return a;
  }
};

class RunFixture : public ::testing::Test {
 protected:
  static constexpr const char* kRunScene = R"({"objects": [
    {"name": "GameManager", "components": [{"type": "GameManager"}, {"type": "SaveManager"}, {"type": "StaticObjects"}]},
    {"name": "SceneMgr", "components": [{"type": "SceneMgr"}, {"type": "StaticObjects"}]}]})";

  void SetUp() override { boot(); }

  void boot(double frameDelta = 1.0 / 60.0, std::uint64_t seed = 1) {
    engine.reset();
    EngineConfig c;
    c.seed = seed;
    c.frameDelta = frameDelta;
    c.scenePaths = {std::filesystem::path(HORROR_TEST_DIR) / "scenes"};
    c.log = std::make_shared<Log>();
    c.log->setStderr(false);
    c.log->setCapture(true);
    c.store = store;
    c.settings.set("operator_base_url", "http://ops.test/");
    c.settings.set("master_key", "Key-123");
    engine = std::make_unique<Engine>(std::move(c));
    engine->provide<HttpClient>(http);
    load(kRunScene, "Run");
    frames(1);
  }
  // Installs scene text under `name` (the persistent objects stay).
  void load(const std::string& text, const std::string& name) {
    SceneLoader loader(*engine);
    auto r = loader.loadText(text, name, name + ".scene.json", std::string(HORROR_TEST_DIR) + "/scenes");
    ASSERT_TRUE(r.scene) << r.error;
    engine->setScene(std::move(r.scene));
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine->step();
  }
  template <class F>
  bool runUntil(F done, int limit = 2000) {
    for (int i = 0; i < limit && !done(); ++i) engine->step();
    return done();
  }
  bool logged(const std::string& line) const { return test::logged(*engine, line); }
  bool logContains(const std::string& part) const { return test::logContains(*engine, part); }
  template <class T>
  T& component(const std::string& path) {
    GameObject* o = engine->findAny(path);
    EXPECT_NE(o, nullptr) << path;
    T* c = o ? o->getComponent<T>() : nullptr;
    EXPECT_NE(c, nullptr) << path;
    return *c;
  }
  GameManager& gm() { return *GameManager::instance; }
  SaveManager& sm() { return *SaveManager::instance; }

  std::shared_ptr<MemoryKeyValueStore> store = std::make_shared<MemoryKeyValueStore>();
  std::shared_ptr<RunHttp> http = std::make_shared<RunHttp>();
  std::unique_ptr<Engine> engine;
};

}  // namespace horror::test
