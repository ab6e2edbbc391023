// An engine on one of the mini-game test scenes (tests/scenes/Mini.*), with the
// run's long-lived object ("GameManager" with SaveManager and GameManager) present
// as the title leaves it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/components/flowchart/Flowchart.h"
#include "platform/components/ui/Button.h"
#include "platform/components/ui/InputField.h"
#include "platform/components/ui/Text.h"
#include "progress/GameManager.h"
#include "progress/SaveManager.h"

namespace horror::test {

// A test sets the optional store and beforeLoad first, then calls boot(), and after that moves
// time only through frames(). Log lines are captured and kept off stderr, so tests can count them.
class MiniGameFixture : public ::testing::Test {
 protected:
  void boot(const std::string& scene, std::uint64_t seed = 1) {
    EngineConfig c;
    c.seed = seed;
    c.scenePaths = {std::filesystem::path(HORROR_TEST_DIR) / "scenes"};
    c.log = std::make_shared<Log>();
    c.log->setStderr(false);
    c.log->setCapture(true);
    // The store is shared with the fixture, so values saved by one engine can be read by the next
    // after a second boot().
    if (store) c.store = store;
    engine = std::make_unique<Engine>(std::move(c));
    // Runs between building the engine and loading the scene, so settings made here are in place
    // before any component exists.
    if (beforeLoad) beforeLoad(*engine);
    // A fatal assertion leaves only boot(); called from a test body, the test itself goes on.
    ASSERT_TRUE(engine->loadSceneNow(scene)) << lastLog();
  }
  // The run's object, made in the loaded scene before its first frame.
  SaveManager& course() {
    GameObject& o = engine->createObject("GameManager");
    o.addComponent<GameManager>();
    return o.addComponent<SaveManager>();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine->step();
  }
  template <class T>
  T& on(const std::string& path) {
    GameObject* o = engine->findAny(path);
    EXPECT_TRUE(o) << path;
    T* c = o ? o->getComponent<T>() : nullptr;
    // The path must name an object that has a T. Both expectations print the path before the
    // reference is taken.
    EXPECT_TRUE(c) << path;
    return *c;
  }
  Flowchart& flow() { return on<Flowchart>("Flowchart"); }
  std::string text(const std::string& path) { return on<Text>(path).text; }
  void type(const std::string& path, const std::string& s) { on<InputField>(path).setText(s); }
  void click(const std::string& path) { on<Button>(path).click(); }
  // Compares whole lines, so FAIL does not match a longer line containing it.
  int logCount(const std::string& line) const {
    auto l = engine->log().captured();
    return static_cast<int>(std::count(l.begin(), l.end(), line));
  }
  std::string lastLog() const {
    auto l = engine->log().captured();
    return l.empty() ? std::string() : l.back();
  }
  void TearDown() override { engine.reset(); }

  std::shared_ptr<KeyValueStore> store;
  std::function<void(Engine&)> beforeLoad;
  std::unique_ptr<Engine> engine;
};

}  // namespace horror::test
