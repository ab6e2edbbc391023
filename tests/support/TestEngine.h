// Helpers for runtime tests: an engine on the virtual clock with a captured log,
// and a recorder component that appends every hook it receives to a list.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneLoader.h"

namespace horror::test {

inline std::unique_ptr<Engine> makeEngine(std::vector<std::filesystem::path> scenePaths = {}) {
  EngineConfig c;
  c.log = std::make_shared<Log>();
  c.log->setStderr(false);
  c.log->setCapture(true);
  c.scenePaths = std::move(scenePaths);
  return std::make_unique<Engine>(std::move(c));
}

// Loads scene text into the engine; fails the test when the text does not load.
inline void loadText(Engine& e, const std::string& text, const std::string& name = "Test") {
  SceneLoader loader(e);
  auto r = loader.loadText(text, name, name + ".scene.json", ".");
  ASSERT_TRUE(r.scene) << r.error;
  e.setScene(std::move(r.scene));
}

// An engine (makeEngine) with `text` loaded as the scene "T", its pictures looked
// up under tests/scenes; the test fails when the text does not load.
inline std::unique_ptr<Engine> engineWith(const std::string& text) {
  auto e = makeEngine();
  auto r = SceneLoader(*e).loadText(text, "T", "T", std::string(HORROR_TEST_DIR) + "/scenes");
  EXPECT_TRUE(r.scene) << r.error;
  if (r.scene) e->setScene(std::move(r.scene));
  return e;
}

inline void steps(Engine& e, int n) {
  for (int i = 0; i < n; ++i) e.step();
}

inline bool logged(Engine& e, const std::string& line) {
  for (auto& l : e.log().captured())
    if (l == line) return true;
  return false;
}

// Whether a captured log line holds `part`.
inline bool logContains(Engine& e, const std::string& part) {
  for (auto& l : e.log().captured())
    if (l.find(part) != std::string::npos) return true;
  return false;
}

}  // namespace horror::test
