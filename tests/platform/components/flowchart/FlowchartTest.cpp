/*
 * Runs flowchart blocks written as scene JSON and checks their effects through variables, log
 * lines and the say and menu dialogs. One fixture loads a shared scene, steps the engine once and
 * then starts blocks by name; commands run on until something makes the block wait, and engine
 * steps or dialog input carry it further. A separate table of malformed blocks goes through the
 * scene loader alone, where a mistake has to surface as an error and no scene.
 */
#include <gtest/gtest.h>

#include "support/TestEngine.h"
#include "platform/components/flowchart/Flowchart.h"
#include "platform/components/flowchart/MenuDialog.h"
#include "platform/components/flowchart/SayDialog.h"

namespace horror::test {
namespace {

const char* kScene = R"({"objects": [{"name": "Flowchart", "components": [{"type": "Flowchart",
  "variables": {"n": {"type": "int", "value": 0}, "ok": {"type": "bool"}, "s": {"type": "string", "value": "x"},
                "f": {"type": "float", "value": 1.5}},
  "blocks": [
    {"name": "Count", "commands": [{"add": "n", "value": 1}, {"wait": 1}, {"add": "n", "value": 10}]},
    {"name": "Branch", "commands": [
      {"if": "n", "op": ">", "value": 5}, {"log": "big"},
      {"elseif": "n", "op": "==", "value": 1}, {"log": "one"}, {"if": "ok", "value": true}, {"log": "one ok"}, {"end": true},
      {"elseif": "n", "value": 2},
      {"else": true}, {"log": "other"},
      {"end": true},
      {"log": "after"}]},
    {"name": "Talk", "commands": [{"say": "안녕"}, {"say": "둘"}, {"menu": [{"text": "a", "block": "A"}, {"text": "b", "block": "B"}]}]},
    {"name": "A", "commands": [{"set": "s", "value": "chose a"}]},
    {"name": "B", "commands": [{"set": "s", "value": "chose b"}]},
    {"name": "Self", "commands": [{"log": "1"}, {"stop": "Self"}, {"log": "2"}]},
    {"name": "Auto", "runOnStart": true, "commands": [{"set": "ok", "value": true}]}
  ]}]}]})";

// The step in SetUp lets the block Auto run, so a test body begins with ok true and n at 0. The
// engine owns the flowchart; fc only points into it and is good while that scene stays loaded.
class FlowchartRun : public ::testing::Test {
 protected:
  void SetUp() override {
    loadText(*engine, kScene);
    engine->step();
    fc = engine->find("Flowchart")->getComponent<Flowchart>();
  }
  std::vector<std::string> logSince(std::size_t from) {
    auto all = engine->log().captured();
    // A start beyond the end of the log is cut to its size and gives an empty list instead of an
    // iterator out of range.
    return {all.begin() + static_cast<long>(std::min(from, all.size())), all.end()};
  }
  std::unique_ptr<Engine> engine = makeEngine();
  Flowchart* fc = nullptr;
};

TEST_F(FlowchartRun, RunOnStartAndVariables) {
  EXPECT_TRUE(fc->getBooleanVariable("ok"));
  EXPECT_EQ(fc->getStringVariable("s"), "x");
  EXPECT_FLOAT_EQ(fc->getFloatVariable("f"), 1.5f);
  fc->setIntegerVariable("n", 4);
  EXPECT_EQ(fc->getIntegerVariable("n"), 4);
  fc->setStringVariable("n", "no");  // wrong type: unchanged, logged
  EXPECT_EQ(fc->getIntegerVariable("n"), 4);
  // Setting an undeclared name does not create it: the read after it still gives false.
  fc->setBooleanVariable("missing", true);
  EXPECT_FALSE(fc->getBooleanVariable("missing"));
}

TEST_F(FlowchartRun, ExecuteWhileRunningIsIgnoredAndStopEndsTheBlock) {
  EXPECT_TRUE(fc->executeBlock("Count"));
  EXPECT_FALSE(fc->executeBlock("Count"));
  // The first add runs inside executeBlock, before any step, and the refused second start adds
  // nothing. The block then sits in its one second wait; 60 steps end it and the second add makes
  // 1 + 10 = 11.
  EXPECT_EQ(fc->getIntegerVariable("n"), 1);
  steps(*engine, 60);
  EXPECT_EQ(fc->getIntegerVariable("n"), 11);
  EXPECT_FALSE(fc->isBlockRunning("Count"));
  // The restart adds 1 to 11 at once. Stopping during the wait drops the add of 10, so n is still
  // 12 after 70 steps, well past the second.
  fc->executeBlock("Count");
  fc->stopBlock("Count");
  steps(*engine, 70);
  EXPECT_EQ(fc->getIntegerVariable("n"), 12);
  fc->executeBlock("Count");
  fc->executeBlock("Talk");
  fc->stopAllBlocks();
  EXPECT_FALSE(fc->hasExecutingBlocks());
  fc->executeBlock("Self");  // stops itself after the current command
  auto lines = logSince(0);
  EXPECT_EQ(lines.back(), "1");
  EXPECT_FALSE(fc->isBlockRunning("Self"));
}

// Branch has no wait, so its lines are in the log when executeBlock returns and no step is needed.
// With n = 2 the elseif without an op compares for equality and its branch is empty, leaving just
// "after"; with n = 1 and ok false the inner if is skipped, but the outer chain still closes at
// its own end.
TEST_F(FlowchartRun, IfElseIfElseTable) {
  struct Case {
    int n;
    bool ok;
    std::vector<std::string> lines;
  } cases[] = {{9, false, {"big", "after"}},
               {1, true, {"one", "one ok", "after"}},
               {1, false, {"one", "after"}},
               {2, false, {"after"}},
               {0, false, {"other", "after"}}};
  for (auto& c : cases) {
    fc->setIntegerVariable("n", c.n);
    fc->setBooleanVariable("ok", c.ok);
    std::size_t from = engine->log().captured().size();
    fc->executeBlock("Branch");
    EXPECT_EQ(logSince(from), c.lines) << "n=" << c.n << " ok=" << c.ok;
  }
}

TEST_F(FlowchartRun, SayWaitsForAdvanceAndMenuRunsTheChoice) {
  fc->executeBlock("Talk");
  SayDialog* say = SayDialog::findLive(*engine);
  ASSERT_NE(say, nullptr);
  EXPECT_EQ(say->line(), "안녕");
  // Half a second without input must not move the text on; only an advance does.
  steps(*engine, 30);
  EXPECT_EQ(say->line(), "안녕");
  say->advance();
  // The block picks up the advance during a step, so the second line is checked after one.
  engine->step();
  EXPECT_EQ(say->line(), "둘");
  engine->input().queueTap(say->gameObject().ref());  // a tap on the box advances too
  steps(*engine, 2);
  MenuDialog* menu = MenuDialog::findLive(*engine);
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(menu->showing());
  // The menu has two entries, counted from 0. Index 5 is refused and leaves the menu open, so
  // index 1 can still pick "b", whose block B sets s.
  EXPECT_FALSE(menu->choose(5));
  EXPECT_TRUE(menu->choose(1));
  engine->step();
  EXPECT_EQ(fc->getStringVariable("s"), "chose b");
  EXPECT_FALSE(fc->isBlockRunning("Talk"));
}

// blocks is the JSON text of a whole block array, and message is a part of the error expected for
// it.
struct BadBlocks {
  const char* blocks;
  const char* message;
};

class FlowchartErrors : public ::testing::TestWithParam<BadBlocks> {};

// The array is spliced into a scene that declares just n as int and b as bool. That is why a set
// of "m" fails as an unknown variable and "<" on b as an operator that bools do not have.
TEST_P(FlowchartErrors, RejectedAtLoad) {
  auto e = makeEngine();
  std::string text = std::string(R"({"objects": [{"name": "F", "components": [{"type": "Flowchart",
    "variables": {"n": {"type": "int"}, "b": {"type": "bool"}}, "blocks": )") + GetParam().blocks + "}]}]}";
  SceneLoader loader(*e);
  auto r = loader.loadText(text, "T", "T.scene.json", ".");
  EXPECT_FALSE(r.scene);
  EXPECT_NE(r.error.find(GetParam().message), std::string::npos) << r.error;
}

// The two call cases name an object X that the scene does not contain, yet the error is about the
// operation: its name and its argument are checked against the component type at load.
INSTANTIATE_TEST_SUITE_P(
    Cases, FlowchartErrors,
    ::testing::Values(BadBlocks{R"([{"name": "A", "commands": [{"jump": 1}]}])", "unknown command \"jump\""},
                      BadBlocks{R"([{"name": "A", "commands": [{"set": "m", "value": 1}]}])", "no variable \"m\""},
                      BadBlocks{R"([{"name": "A", "commands": [{"set": "n", "value": "1"}]}])", "must be a int"},
                      BadBlocks{R"([{"name": "A", "commands": [{"if": "n", "value": 1}]}])", "if without end"},
                      BadBlocks{R"([{"name": "A", "commands": [{"else": true}]}])", "else without if"},
                      BadBlocks{R"([{"name": "A", "commands": [{"if": "b", "op": "<", "value": true}, {"end": true}]}])",
                                "only == and !="},
                      BadBlocks{R"([{"name": "A", "commands": [{"execute": "Z"}]}])", "no block \"Z\""},
                      BadBlocks{R"([{"name": "A"}, {"name": "A"}])", "a second block named"},
                      BadBlocks{R"([{"name": "A", "commands": [{"call": "X", "component": "Flowchart", "op": "Fly"}]}])",
                                "has no operation \"Fly\""},
                      BadBlocks{R"([{"name": "A", "commands": [{"call": "X", "component": "Flowchart", "op": "ExecuteBlock"}]}])",
                                "takes string"}));

}  // namespace
}  // namespace horror::test
