// `horror serve` as an operator starts it: a guessable token refused, the data folder
// one program's at a time, a data file over its limit opened read-only.
#include <gtest/gtest.h>

#include <fstream>

#include "reliability/RawSockets.h"
#include "support/HorrorProcess.h"

namespace horror::test {
namespace {

namespace fs = std::filesystem;

// Runs the built program's serve and course commands as child processes and judges them by exit
// code, printed text, HTTP status and the files left behind. Each test gets an empty folder named
// after the process id, with db as the data folder and the settings file beside it. ServeProcess
// keeps a server running for the length of its C++ scope, so the braces in the tests decide when
// the data folder is held and when it is free again.
class ServeCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("horror-serve-command-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "db");
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string settings(const std::string& text) {
    const auto file = dir_ / "serve.settings";
    std::ofstream(file) << text;
    return file.string();
  }
  fs::path dir_;
  // 24 characters, so it passes the 16-character minimum that the first test's 8-character token
  // fails.
  const std::string token_ = "serve-command-token-0001";
};

TEST_F(ServeCommandTest, AServerTokenShorterThan16CharactersIsRefused) {
  auto r = runHorror({"serve", "--data", (dir_ / "db").string(), "--port", "0", "--settings",
                      settings("server_token = 1234abcd\n")});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.output.find("shorter than 16"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("1234abcd"), std::string::npos) << "the token was printed";
}

TEST_F(ServeCommandTest, TheDataFolderIsLockedWhileAServerRunsOnIt) {
  const std::string db = (dir_ / "db").string();
  {
    ServeProcess serve(dir_ / "db", settings("server_token = " + token_ + "\n"));
    ASSERT_GT(serve.port(), 0);
    for (const char* command : {"export", "import"}) {
      std::vector<std::string> args{"course", "--data", db, command};
      // This file is never created: the import has to stop at the lock, with the same message as
      // the export, not at its missing input.
      if (std::string(command) == "import") args.push_back((dir_ / "none.json").string());
      auto r = runHorror(args);
      EXPECT_EQ(r.exitCode, 2) << command;
      EXPECT_NE(r.output.find("in use by horror serve (pid"), std::string::npos) << r.output;
      EXPECT_NE(r.output.find(":" + std::to_string(serve.port()) + "/"), std::string::npos) << r.output;
      EXPECT_NE(r.output.find("--db"), std::string::npos) << r.output;
    }
    // A second server on the same folder is refused too.
    auto second = runHorror({"serve", "--data", db, "--port", "0"});
    EXPECT_EQ(second.exitCode, 2);
    EXPECT_NE(second.output.find("in use by horror serve"), std::string::npos) << second.output;
  }
  // The server's scope has closed, so the same export that was refused above must now succeed on
  // the same folder.
  auto r = runHorror({"course", "--data", db, "export"});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("tarem_in"), std::string::npos) << r.output.substr(0, 300);
}

TEST_F(ServeCommandTest, ADataFileOverItsLimitOpensReadOnly) {
  { ServeProcess seed(dir_ / "db"); }
  const auto file = dir_ / "db" / "course-db.json";
  const std::string before = readFile(file);
  // The limit set below is 1000 bytes; a smaller seeded file would fit under it and the test would
  // prove nothing.
  ASSERT_GT(before.size(), 1000u);
  const auto log = dir_ / "serve.log";
  ServeProcess serve(dir_ / "db", settings("server_token = " + token_ + "\nmax_file_bytes = 1000\n"), log.string());
  ASSERT_GT(serve.port(), 0) << "a file over its limit must still open";
  auto answer = [&](const std::string& request) { return roundTrip(serve.port(), request); };
  EXPECT_EQ(statusOf(answer("GET /pacakge/tarem_in/set/Mission%201.json HTTP/1.1\r\nHost: v\r\nConnection: close\r\n\r\n")), 200);
  // The token is the right one and the body matches its Content-Length, so the 507 (Insufficient
  // Storage) comes from the limit and not from a refused login.
  EXPECT_EQ(statusOf(answer("PUT /x.json?auth=" + token_ +
                            " HTTP/1.1\r\nHost: v\r\nConnection: close\r\nContent-Length: 1\r\n\r\n1")),
            507);
  // Stopped before the log and the data file are read, so that a write made during shutdown would
  // show in the comparison too.
  serve.stop(SIGTERM);
  const std::string warned = readFile(log);
  EXPECT_NE(warned.find("read-only"), std::string::npos) << warned;
  EXPECT_NE(warned.find("max_file_bytes"), std::string::npos) << warned;
  EXPECT_EQ(readFile(file), before);
}

}  // namespace
}  // namespace horror::test
