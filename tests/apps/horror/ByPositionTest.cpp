// Every mission won by position only (tests/e2e/game/by_position/): the scripts
// tap and touch where the screen dump says things are. ctest plays them headless
// (e2e.position.*); here they are played in the window under Xvfb, and typed at the
// terminal front end line by line, as a person would.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/HorrorProcess.h"
#include "platform/backends/sdl/XvfbDisplay.h"

namespace horror {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> scripts() {
  std::vector<std::string> out;
  for (auto& e : fs::directory_iterator(fs::path(HORROR_TEST_DIR) / "e2e/game/by_position"))
    if (e.path().extension() == ".script") out.push_back(e.path().stem().string());
  std::sort(out.begin(), out.end());
  return out;
}

std::string scriptPath(const std::string& name) {
  return (fs::path(HORROR_TEST_DIR) / "e2e/game/by_position" / (name + ".script")).string();
}

const std::string kScenes = (fs::path(HORROR_TEST_DIR).parent_path() / "scenes").string();

class ByPosition : public ::testing::TestWithParam<std::string> {
 protected:
  // A laptop's screen: the window shrinks the phone's canvas to fit, as on most desktops,
  // and Mesa's software renderer draws half the pixels of a full-size canvas each frame.
  static void SetUpTestSuite() { xvfb_ = new XvfbDisplay("1280x800x24"); }
  static void TearDownTestSuite() {
    delete xvfb_;
    xvfb_ = nullptr;
  }
  static inline XvfbDisplay* xvfb_ = nullptr;
};

TEST_P(ByPosition, WonInTheWindow) {
  if (!xvfb_->started()) GTEST_SKIP() << "no X server: " << xvfb_->error();
  auto r = test::runHorror({"play", "--script", scriptPath(GetParam()), "--software", "--scenes", kScenes});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("script passed"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("playing in the terminal"), std::string::npos) << "no window opened";
}

TEST_P(ByPosition, WonAtTheTerminal) {
  fs::path store = fs::temp_directory_path() / ("by_position_" + GetParam() + "_" + std::to_string(getpid()) + ".db");
  fs::remove(store);
  auto r = test::runHorror({"play", "--tui", "--store", store.string(), "--scenes", kScenes}, scriptPath(GetParam()));
  fs::remove(store);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  // No command failed, and every expectation answered "ok".
  std::istringstream lines(r.output);
  std::string line;
  int oks = 0;
  while (std::getline(lines, line)) {
    while (line.rfind("> ", 0) == 0) line.erase(0, 2);  // the prompt (the typed line is not echoed)
    EXPECT_NE(line.rfind("! ", 0), 0u) << line;
    EXPECT_NE(line.rfind("? ", 0), 0u) << line;
    oks += line == "ok";
  }
  std::ifstream in(scriptPath(GetParam()));
  int expects = 0;
  while (std::getline(in, line)) expects += line.rfind("expect ", 0) == 0;
  EXPECT_GT(expects, 0);
  EXPECT_EQ(oks, expects);
}

INSTANTIATE_TEST_SUITE_P(Missions, ByPosition, ::testing::ValuesIn(scripts()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace horror
