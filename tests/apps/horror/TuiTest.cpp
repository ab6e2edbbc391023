// The terminal front end as a player meets it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/HorrorProcess.h"

namespace horror {
namespace {

namespace fs = std::filesystem;

test::ProcessResult typeAtTheTerminal(const std::string& lines) {
  fs::path dir = fs::temp_directory_path() / ("tui_" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "in") << lines;
  auto r = test::runHorror({"play", "--tui", "--store", (dir / "store.db").string(), "--scenes",
                            (fs::path(HORROR_TEST_DIR).parent_path() / "scenes").string()},
                           (dir / "in").string());
  fs::remove_all(dir);
  return r;
}

// `help` lists the player's commands, then help and quit; the commands that reach past
// the game's rules (call, setfield, setint, load) and the assertions only under `help script`.
TEST(TuiTest, HelpListsThePlayersCommandsAndHelpScriptTheRest) {
  auto r = typeAtTheTerminal("help\nhelp script\nquit\n");
  const std::string& o = r.output;
  auto at = [&](const std::string& s) { return o.find(s); };
  ASSERT_NE(at("play:\n"), std::string::npos) << o;
  size_t last = at("play:\n");
  for (const char* c : {"  tap PATH", "  tapat X Y", "  type [PATH]", "  advance", "  choose N", "  wait SECONDS",
                        "  gps LAT LON", "  goto target", "  accel X Y Z", "  gyro X Y Z W", "  touch ID", "  tag NAME",
                        "  qr ", "  dump", "  help", "  help script", "  quit"}) {
    size_t p = o.find(c, last);
    ASSERT_NE(p, std::string::npos) << c << "\n" << o;
    last = p;
  }
  const size_t script = o.find("rehearsals (scripted runs", last), checks = o.find("test assertions:", last);
  ASSERT_NE(script, std::string::npos) << o;
  ASSERT_NE(checks, std::string::npos) << o;
  const std::string players = o.substr(at("play:\n"), script - at("play:\n"));
  for (const char* skip : {"  call ", "  setfield ", "  setint ", "  load ", "  expect "})
    EXPECT_EQ(players.find(skip), std::string::npos) << skip << " among the player's commands";
  const std::string rest = o.substr(script);
  for (const char* skip : {"  call ", "  setfield ", "  setint ", "  load ", "  expect "})
    EXPECT_NE(rest.find(skip), std::string::npos) << skip << " not under help script\n" << rest;
}

// A sensor command plays a frame; the screen is printed once per command; `goto
// target` answers as a command does.
TEST(TuiTest, EachCommandPlaysAFrameAndPrintsTheScreenOnce) {
  auto r = typeAtTheTerminal("accel 0 0 -1\ndump\ngoto target\n");
  const std::string& o = r.output;
  EXPECT_NE(o.find("== scene 01.Title · frame 0 "), std::string::npos) << o;
  EXPECT_NE(o.find("== scene 01.Title · frame 1 "), std::string::npos) << o;  // accel played one frame
  // The screen at the start and once after each of the three commands; dump plays no frame.
  int screens = 0;
  for (size_t p = o.find("== scene "); p != std::string::npos; p = o.find("== scene ", p + 1)) ++screens;
  EXPECT_EQ(screens, 4) << o;
  EXPECT_EQ(o.find("· frame 2 "), std::string::npos) << o;
  // On the title there is no mission point yet.
  EXPECT_NE(o.find("! no mission point"), std::string::npos) << o;
}

}  // namespace
}  // namespace horror
