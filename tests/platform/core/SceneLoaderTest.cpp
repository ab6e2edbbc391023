/*
 * Checks how scene text in JSON becomes live objects and how a faulty scene is refused. Probe is
 * registered with fields of several kinds and three operations, so that scene texts can fill it in
 * and buttons can call it. One test reads the loaded values back through the engine and clicks a
 * button. Scenes meant to fail go straight to SceneLoader, whose result then has no scene but an
 * error text that begins with the file name. The depth tests feed it generated nesting.
 */
#include <gtest/gtest.h>

#include "support/TestEngine.h"
#include "platform/core/Registry.h"
#include "platform/components/ui/Button.h"

namespace horror::test {

// Each operation leaves its trace in a field, so a test can tell which bindings ran and with what
// argument.
class Probe : public Component {
 public:
  int count = 0;
  float ratio = 0;
  std::string word;
  std::vector<std::string> words;
  Color tint;
  ObjectRef other;
  ComponentRef<Probe> peer;
  std::string lastCall;
  void Bump() { ++count; }
  void Say(std::string s) { lastCall = s; }
  void Scale(float f) { ratio = f; }
};

// The strings are the keys and operation names that scene text must use. They are matched against
// this list, so renaming one here breaks the scenes that mention it.
HORROR_COMPONENT(Probe) {
  t.field("count", &Probe::count)
      .field("ratio", &Probe::ratio)
      .field("word", &Probe::word)
      .field("words", &Probe::words)
      .field("tint", &Probe::tint)
      .field("other", &Probe::other)
      .field("peer", &Probe::peer)
      .op("Bump", &Probe::Bump)
      .op("Say", &Probe::Say)
      .op("Scale", &Probe::Scale);
}

namespace {

TEST(SceneLoader, FieldsReferencesAndBindings) {
  auto e = makeEngine();
  // P refers to Q and Q/R, which come later in the text, so a reference cannot be resolved at the
  // moment its owner is read.
  loadText(*e, R"({"objects": [
    {"name": "P", "components": [{"type": "Probe", "count": 3, "ratio": 0.5, "word": "말", "words": ["a", "b"],
                                  "tint": "#ff000080", "other": "Q/R", "peer": "Q"}]},
    {"name": "Q", "components": [{"type": "Probe"}], "children": [{"name": "R"}]},
    {"name": "B", "components": [{"type": "Button", "onClick": [
        {"target": "Q", "component": "Probe", "op": "Bump"},
        {"target": "Q", "component": "Probe", "op": "Say", "arg": "hi"},
        {"target": "Q", "component": "Probe", "op": "Scale", "arg": 2}]}]}]})");
  auto* p = e->find("P")->getComponent<Probe>();
  EXPECT_EQ(p->count, 3);
  EXPECT_EQ(p->word, "말");
  EXPECT_EQ(p->words, (std::vector<std::string>{"a", "b"}));
  EXPECT_NEAR(p->tint.a, 128 / 255.0, 1e-6);
  EXPECT_EQ(p->other.get(), e->find("Q/R"));
  EXPECT_EQ(p->peer.get(), e->find("Q")->getComponent<Probe>());
  e->step();
  // One click runs all three bindings in turn: Bump without an argument, Say with a string, and
  // Scale, where the JSON integer 2 arrives as the float 2.
  e->find("B")->getComponent<Button>()->click();
  auto* q = e->find("Q")->getComponent<Probe>();
  EXPECT_EQ(q->count, 1);
  EXPECT_EQ(q->lastCall, "hi");
  EXPECT_FLOAT_EQ(q->ratio, 2.0f);
}

struct BadScene {
  const char* text;
  const char* where;  // expected in the message
};

// Adds nothing to the base class, since the parameter carries all that a case needs. Each BadScene
// runs as a test of its own with a new engine.
class SceneLoaderErrors : public ::testing::TestWithParam<BadScene> {};

TEST_P(SceneLoaderErrors, ReportedWithPathAndNotLoaded) {
  auto e = makeEngine();
  SceneLoader loader(*e);
  auto r = loader.loadText(GetParam().text, "Bad", "Bad.scene.json", ".");
  EXPECT_FALSE(r.scene);
  EXPECT_NE(r.error.find(GetParam().where), std::string::npos) << r.error;
  // rfind from position 0 can match only at the very start, so the message has to begin with the
  // file name.
  EXPECT_EQ(r.error.rfind("Bad.scene.json", 0), 0u) << r.error;
}

// The cases run from text that does not parse, including 1e999, which exceeds the range of a
// double, to unknown types and fields and values of the wrong kind: the string "3" is not taken
// for an int. Then come references to a missing object or component, and button bindings, which
// are checked on loading and not on the first click. The last ones are an empty object name, a
// sprite path that climbs out of the scene folder and an unknown object key. Indices in the paths
// count from zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, SceneLoaderErrors,
    ::testing::Values(
        BadScene{R"({"objects": [)", "not valid JSON"},
        BadScene{R"({"objects": [{"name": "A", "rect": [1e999, 0, 1, 1]}]})", "not valid JSON"},
        BadScene{R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
                 "objects[0].components[0].type: unknown component type"},
        BadScene{R"({"objects": [{"name": "A", "components": [{"type": "Probe", "cnt": 1}]}]})",
                 "objects[0].components[0].cnt: unknown field"},
        BadScene{R"({"objects": [{"name": "A", "components": [{"type": "Probe", "count": "3"}]}]})",
                 "objects[0].components[0].count: expected int"},
        BadScene{R"({"objects": [{"name": "A", "components": [{"type": "Probe", "words": ["a", 1]}]}]})",
                 "words[1]: expected string"},
        BadScene{R"({"objects": [{"name": "A", "components": [{"type": "Probe", "other": "Gone"}]}]})",
                 "objects[0].components[0].other: no object \"Gone\""},
        BadScene{R"({"objects": [{"name": "A", "components": [{"type": "Probe", "peer": "B"}]}, {"name": "B"}]})",
                 "no Probe on that object"},
        BadScene{R"({"objects": [{"name": "A", "components": [{"type": "Button", "onClick": [
                   {"target": "A", "component": "Probe", "op": "Bump"}]}]}]})",
                 "no Probe on \"A\""},
        BadScene{R"({"objects": [{"name": "A", "components": [{"type": "Probe"}, {"type": "Button", "onClick": [
                   {"target": "A", "component": "Probe", "op": "Jump"}]}]}]})",
                 "Probe has no operation \"Jump\""},
        BadScene{R"({"objects": [{"name": "A", "components": [{"type": "Probe"}, {"type": "Button", "onClick": [
                   {"target": "A", "component": "Probe", "op": "Say", "arg": 3}]}]}]})",
                 "Probe.Say takes string"},
        BadScene{R"({"objects": [{"name": "A", "children": [{"name": ""}]}]})", "objects[0].children[0]"},
        BadScene{R"({"objects": [{"name": "A", "components": [{"type": "Image", "sprite": "../../etc/passwd"}]}]})",
                 "must stay below the scene folder"},
        BadScene{R"({"objects": [{"name": "A", "colour": 1}]})", "objects[0].colour: unknown object key"}));

TEST(SceneLoader, BrokenSceneLeavesNothingAlive) {
  auto e = makeEngine();
  // A good scene goes in first, so that the failed load has something to leave untouched.
  loadText(*e, R"({"objects": [{"name": "Stay"}]})", "Good");
  SceneLoader loader(*e);
  // New is valid and stands before the object with the broken reference. Not finding it afterwards
  // shows that one fault discards the whole scene, including the objects ahead of it.
  auto r = loader.loadText(R"({"objects": [{"name": "New", "components": [{"type": "Probe"}]},
                                          {"name": "X", "components": [{"type": "Probe", "other": "Gone"}]}]})",
                           "Bad", "Bad.scene.json", ".");
  EXPECT_FALSE(r.scene);
  EXPECT_EQ(e->activeSceneName(), "Good");
  EXPECT_NE(e->find("Stay"), nullptr);
  EXPECT_EQ(e->find("New"), nullptr);
}

}  // namespace
// Each generation of children nests two levels (the object and its "children"
// list); the scene object and "objects" take the first two. 15 generations whose
// last has an empty list reach 32 levels, the limit; 16 reach 34; 100,000 would
// overflow a builder that recursed on them.
std::string nestedScene(int generations) {
  std::string text = R"({"objects": [)";
  // One generation gives {"objects": [{"name": "N", "children": []}]}, which is four levels deep.
  // The second loop closes as many pairs as this one opens.
  for (int g = 0; g < generations; ++g) text += R"({"name": "N", "children": [)";
  for (int g = 0; g < generations; ++g) text += "]}";
  return text + "]}";
}

TEST(SceneLoaderDepth, NestingBeyondTheLimitIsRefusedBeforeAnyObjectIsBuilt) {
  auto e = makeEngine();
  SceneLoader loader(*e);
  // The limit itself is still allowed, so a check that refused 32 levels would fail here.
  auto atLimit = loader.loadText(nestedScene(15), "Deep", "Deep.scene.json", ".");
  EXPECT_TRUE(atLimit.scene) << atLimit.error;
  // Just past the limit and far past it must give the same message. The large case would also
  // expose a depth check that itself recursed once per level, as it could run out of stack.
  for (int generations : {16, 100'000}) {
    auto r = loader.loadText(nestedScene(generations), "Deep", "Deep.scene.json", ".");
    EXPECT_FALSE(r.scene) << generations;
    EXPECT_EQ(r.error, "Deep.scene.json: the JSON text nests deeper than 32 levels") << generations;
  }
}

TEST(SceneLoaderDepth, ASyntaxErrorNamesItsLine) {
  auto e = makeEngine();
  SceneLoader loader(*e);
  // The comma after "A" calls for another key, so the text stops being valid on its second line,
  // and that number follows the file name.
  auto r = loader.loadText("{\"objects\": [\n  {\"name\": \"A\",}\n]}", "Bad", "Bad.scene.json", ".");
  EXPECT_FALSE(r.scene);
  EXPECT_EQ(r.error.rfind("Bad.scene.json:2: not valid JSON: ", 0), 0u) << r.error;
}

}  // namespace horror::test
