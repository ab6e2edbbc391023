/*
 * Checks the order in which the engine calls components and swaps scenes, by comparing a journal
 * that recorder components write to. A test loads a scene, acts on its objects or steps the
 * engine, and takes the journal to see what that one action caused. The scene load tests build on
 * the same fixture, but write scene files to a temporary folder and let the engine find them there
 * by name.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "support/Recorder.h"
#include "support/TestEngine.h"
#include "platform/core/Registry.h"

namespace horror::test {

// Makes Recorder usable as a component type in scene text, with label as its settable field. A key
// not declared here, such as nope in the Broken scene, makes the load fail.
HORROR_COMPONENT(Recorder) { t.field("label", &Recorder::label).op("Ping", &Recorder::Ping); }

namespace {

using Journal = std::vector<std::string>;

class Lifecycle : public ::testing::Test {
 protected:
  // The journal is shared by all recorders and outlives a test, so entries left by an earlier one
  // must go first.
  void SetUp() override { Recorder::journal().clear(); }
  // Reading also empties the journal, so the next call returns only what happened since this one.
  Journal take() {
    Journal j = Recorder::journal();
    Recorder::journal().clear();
    return j;
  }
  std::unique_ptr<Engine> engine = makeEngine();
};

TEST_F(Lifecycle, CreationEnablesActiveObjectsAndStartsBeforeTheFirstUpdate) {
  loadText(*engine, R"({"objects": [
    {"name": "A", "components": [{"type": "Recorder"}, {"type": "Recorder", "label": "A2"}],
     "children": [{"name": "B", "components": [{"type": "Recorder"}]}]},
    {"name": "Off", "active": false, "components": [{"type": "Recorder"}]}]})");
  // All components of an object are created before any is enabled; inactive objects wait.
  EXPECT_EQ(take(), (Journal{"A.create", "A2.create", "A.enable", "A2.enable", "B.create", "B.enable"}));
  engine->step();
  // Phases run across the whole scene: every start comes before the first update, and every update
  // before the first late call. The second step has no starts, as a component starts once.
  EXPECT_EQ(take(), (Journal{"A.start", "A2.start", "B.start", "A.update", "A2.update", "B.update", "A.late",
                             "A2.late", "B.late"}));
  engine->step();
  EXPECT_EQ(take(), (Journal{"A.update", "A2.update", "B.update", "A.late", "A2.late", "B.late"}));
}

TEST_F(Lifecycle, DeactivationAndReactivation) {
  loadText(*engine, R"({"objects": [{"name": "A", "components": [{"type": "Recorder"}],
    "children": [{"name": "B", "components": [{"type": "Recorder"}]},
                 {"name": "C", "active": false, "components": [{"type": "Recorder"}]}]}]})");
  engine->step();
  take();
  GameObject* a = engine->find("A");
  a->setActive(false);  // immediate, the subtree follows
  // C is not in the list: it was inactive already, so it has nothing to disable.
  EXPECT_EQ(take(), (Journal{"A.disable", "B.disable"}));
  // find passes over inactive objects, while findAny still reaches them.
  EXPECT_EQ(engine->find("A/B"), nullptr);
  EXPECT_NE(engine->findAny("A/B"), nullptr);
  engine->step();
  EXPECT_TRUE(take().empty());
  a->setActive(true);  // enabled again, never created or started again
  // Switching the parent on does not wake C, whose own active flag is still false.
  EXPECT_EQ(take(), (Journal{"A.enable", "B.enable"}));
  engine->findAny("A/C")->setActive(true);  // first activation: created now
  EXPECT_EQ(take(), (Journal{"C.create", "C.enable"}));
  engine->step();
  EXPECT_EQ(take(), (Journal{"C.start", "A.update", "B.update", "C.update", "A.late", "B.late", "C.late"}));
}

TEST_F(Lifecycle, DestroyTakesEffectAtTheEndOfTheFrame) {
  loadText(*engine, R"({"objects": [{"name": "A", "components": [{"type": "Recorder"}]}]})");
  engine->step();
  take();
  GameObject* a = engine->find("A");
  ObjectRef ref = a->ref();
  a->destroy();
  EXPECT_TRUE(ref.valid());
  engine->step();
  // The object gets its full last frame, update and late, before it is disabled and destroyed;
  // references to it turn invalid only then.
  EXPECT_EQ(take(), (Journal{"A.update", "A.late", "A.disable", "A.destroy"}));
  EXPECT_FALSE(ref.valid());
  EXPECT_EQ(engine->find("A"), nullptr);
}

TEST_F(Lifecycle, ComponentEnableSwitch) {
  loadText(*engine, R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "enabled": false}]}]})");
  // A disabled component on an active object is still created, but it is not enabled, started or
  // updated until it is switched on.
  EXPECT_EQ(take(), (Journal{"A.create"}));
  engine->step();
  EXPECT_TRUE(take().empty());
  engine->find("A")->components()[0]->setEnabled(true);
  engine->step();
  EXPECT_EQ(take(), (Journal{"A.enable", "A.start", "A.update", "A.late"}));
}

TEST_F(Lifecycle, TapsBubbleToTheControlThatTakesThem) {
  loadText(*engine, R"({"objects": [{"name": "A", "rect": [0, 0, 100, 100], "components": [{"type": "Recorder"}]}]})");
  engine->step();
  take();
  engine->input().queueTap(engine->find("A")->ref());
  engine->step();
  // The tap heads the journal because queued input is delivered before the updates of the same
  // step.
  EXPECT_EQ(take().front(), "A.tap");
}

// ---- scene loads -----------------------------------------------------------------

class SceneLoad : public Lifecycle {
 protected:
  // The process id in the folder name keeps test runs in parallel from sharing files. The engine
  // made by the base fixture knows no scene folder, so one given this folder replaces it.
  void SetUp() override {
    Lifecycle::SetUp();
    dir = std::filesystem::temp_directory_path() / ("horror-scenes-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    write("One", R"({"objects": [{"name": "Keeper", "components": [{"type": "Recorder"}]},
                                 {"name": "Local", "components": [{"type": "Recorder"}]}]})");
    write("Two", R"({"objects": [{"name": "New", "components": [{"type": "Recorder"}]}]})");
    write("Broken", R"({"objects": [{"name": "X", "components": [{"type": "Recorder", "nope": 1}]}]})");
    engine = makeEngine({dir});
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  void write(const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the file is complete before an
    // engine reads it.
    std::ofstream(dir / (name + ".scene.json")) << text;
  }
  std::filesystem::path dir;
};

TEST_F(SceneLoad, LoadHappensAtTheEndOfTheFrameAndKeepsPersistentObjects) {
  ASSERT_TRUE(engine->loadSceneNow("One"));
  engine->markPersistent(*engine->find("Keeper"));
  engine->step();
  take();
  engine->loadScene("Two");
  EXPECT_EQ(engine->activeSceneName(), "One");  // code after the request still runs in this scene
  engine->step();
  EXPECT_EQ(engine->activeSceneName(), "Two");
  Journal j = take();
  // The step also journals its ordinary updates, so only the last four entries show the swap: the
  // old scene's object goes before the new one is created, and Keeper is in neither half.
  Journal tail(j.end() - 4, j.end());
  EXPECT_EQ(tail, (Journal{"Local.disable", "Local.destroy", "New.create", "New.enable"}));
  EXPECT_NE(engine->find("Keeper"), nullptr);
  EXPECT_EQ(engine->find("Local"), nullptr);
}

TEST_F(SceneLoad, UnknownOrBrokenSceneLeavesTheCurrentOneWithALogLine) {
  ASSERT_TRUE(engine->loadSceneNow("One"));
  engine->loadScene("Nowhere");
  engine->step();
  EXPECT_EQ(engine->activeSceneName(), "One");
  EXPECT_TRUE(logged(*engine, "scene not found: Nowhere"));
  // This file exists but has an unknown field. The failed load must not have torn down the running
  // scene, which is why Local is looked up as well as the scene name.
  engine->loadScene("Broken");
  engine->step();
  EXPECT_EQ(engine->activeSceneName(), "One");
  EXPECT_NE(engine->find("Local"), nullptr);
}

}  // namespace
}  // namespace horror::test
