// An engine on the test title scene (tests/scenes/01.Title) with a fake course
// database whose continuations run on a worker thread.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>

#include "support/TestEngine.h"
#include "support/FakeDatabase.h"
#include "course/CourseStore.h"
#include "course/SampleCourse.h"
#include "platform/core/Engine.h"
#include "platform/simulated/MemoryKeyValueStore.h"
#include "platform/components/ui/InputField.h"
#include "progress/GameManager.h"
#include "progress/SaveManager.h"
#include "progress/SceneMgr.h"

namespace horror::test {

// Counts writes, so a test can tell that nothing was written.
class CountingStore : public MemoryKeyValueStore {
 public:
  void setString(std::string_view k, std::string_view v) override {
    ++writes;
    MemoryKeyValueStore::setString(k, v);
  }
  void setInt(std::string_view k, std::int32_t v) override {
    ++writes;
    MemoryKeyValueStore::setInt(k, v);
  }
  int writes = 0;
};

inline json sampleTree() {
  return {{"owner", SampleCourse::owner()},
          {"secret_code", {{"abc123", "pk"}, {"zzz-other", "pk2"}, {"Capital", "pk"}}},
          {"pacakge", {{"pk", SampleCourse::course("http://img.test/", "-owner", true)}}}};
}

class TitleFixture : public ::testing::Test {
 protected:
  void boot(json tree = sampleTree(), std::uint64_t seed = 1) {
    db = std::make_shared<FakeDatabase>(std::move(tree));
    bootOn(db, seed);
  }
  // The same title on another backend (the REST client, for instance).
  void bootOn(std::shared_ptr<DatabaseBackend> b, std::uint64_t seed = 1) {
    if (!store) store = std::make_shared<CountingStore>();
    backend = std::move(b);
    EngineConfig c;
    c.seed = seed;
    c.scenePaths = {std::filesystem::path(HORROR_TEST_DIR) / "scenes"};
    c.log = std::make_shared<Log>();
    c.log->setStderr(false);
    c.log->setCapture(true);
    c.store = store;
    engine = std::make_unique<Engine>(std::move(c));
    engine->provide(std::make_shared<Database>(backend));
    ASSERT_TRUE(engine->loadSceneNow("01.Title"));
  }
  void TearDown() override {
    engine.reset();
    if (backend) backend->drain();
    db.reset();
    backend.reset();
  }
  // Steps frames until `done` holds (at most `limit` frames); answers whether it held.
  template <class F>
  bool runUntil(F done, int limit = 600) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      backend->drain();  // lets the worker answer what was asked, so frames do not outrun it
      engine->step();
    }
    return done();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      backend->drain();
      engine->step();
    }
  }
  CourseStore& course() { return *CourseStore::instance; }
  InputField& field() { return *engine->find("Canvas/Code")->getComponent<InputField>(); }
  bool logHas(const std::string& line) const { return test::logged(*engine, line); }
  bool logContains(const std::string& part) const { return test::logContains(*engine, part); }
  // Types a code and confirms, as the players do.
  void confirm(const std::string& code) {
    field().setTextWithoutNotify(code);
    engine->find("Canvas/Form")->getComponent("SecretCodeChecker");
    Registry::invoke(*engine->find("Canvas/Form")->getComponent("SecretCodeChecker"), "Checking", {});
  }
  // Runs until the download has ended (success or "Error Out") and the code form's
  // loop has seen it (it polls every 0.1 s).
  bool settle() {
    bool ended = runUntil([&] { return course().isChecked.load() || logHas("Error Out"); });
    frames(12);
    return ended;
  }
  bool downloadEnded() { return !course().isChecking.load(std::memory_order_acquire); }

  std::shared_ptr<CountingStore> store;
  std::shared_ptr<FakeDatabase> db;
  std::shared_ptr<DatabaseBackend> backend;
  std::unique_ptr<Engine> engine;
};

}  // namespace horror::test
