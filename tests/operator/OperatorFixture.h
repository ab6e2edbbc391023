// An engine on the operator test scene (tests/scenes/Operator.Form, opened from the
// test title) with a recording database whose continuations run on a worker thread.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>

#include "support/TestEngine.h"
#include "support/FakeDatabase.h"
#include "course/CourseStore.h"
#include "operator/DuplicateCheck.h"
#include "platform/core/Engine.h"
#include "platform/components/ui/Button.h"
#include "platform/components/ui/InputField.h"
#include "platform/components/ui/Text.h"
#include "platform/components/ui/Toggle.h"

namespace horror::test {

class OperatorFixture : public ::testing::Test {
 protected:
  static constexpr int kSecond = 60;  // frames of the virtual clock

  void boot(json tree = json::object()) {
    db = std::make_shared<FakeDatabase>(std::move(tree));
    EngineConfig c;
    c.scenePaths = {std::filesystem::path(HORROR_TEST_DIR) / "scenes"};
    c.log = std::make_shared<Log>();
    c.log->setStderr(false);
    c.log->setCapture(true);
    c.settings.set("image_base_url", "http://img.test/");
    engine = std::make_unique<Engine>(std::move(c));
    engine->provide(std::make_shared<Database>(db));
    // The operator screen is opened from the title, whose long-lived GameManager
    // object carries the CourseStore.
    ASSERT_TRUE(engine->loadSceneNow("01.Title"));
    frames(1);
    ASSERT_TRUE(engine->loadSceneNow("Operator.Form"));
    frames(1);  // components start: references taken
  }
  void TearDown() override {
    engine.reset();
    db.reset();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      db->drain();  // the worker answers what was asked, so frames do not outrun it
      engine->step();
    }
  }
  template <class F>
  bool runUntil(F done, int limit = 600) {
    for (int i = 0; i < limit && !done(); ++i) frames(1);
    return done();
  }
  GameObject& object(const std::string& path) {
    GameObject* o = engine->findAny(path);
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
  }
  bool active(const std::string& path) { return object(path).activeInHierarchy(); }
  InputField& field(const std::string& path) { return *object(path).getComponent<InputField>(); }
  Toggle& toggle(const std::string& path) { return *object(path).getComponent<Toggle>(); }
  void type(const std::string& path, const std::string& text) { field(path).setText(text); }
  void tap(const std::string& path) { object(path).getComponent<Button>()->click(); }
  CourseStore& course() { return *CourseStore::instance; }
  DuplicateCheck& checks() { return *object("Canvas/Editor").getComponent<DuplicateCheck>(); }
  bool logHas(const std::string& line) const { return test::logged(*engine, line); }
  bool logContains(const std::string& part) const { return test::logContains(*engine, part); }

  std::shared_ptr<FakeDatabase> db;
  std::unique_ptr<Engine> engine;
};

}  // namespace horror::test
