// End to end on `horror serve`: the operator's phone authors a course with the form,
// `horror course lint` finds nothing wrong with the database, and a players' phone
// downloads the course and starts the run. A phone without the operator's token
// cannot write, and its form says so.
#include <gtest/gtest.h>

#include <fstream>

#include "support/HorrorProcess.h"

namespace horror::test {
namespace {

class AuthorOnServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("horror-author-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    writeFile("server.settings", "server_token = " + token_ + "\n");
    server_ = std::make_unique<ServeProcess>(dir_ / "db", (dir_ / "server.settings").string());
    ASSERT_GT(server_->port(), 0) << "horror serve did not start";
    const std::string url = server_->address();
    writeFile("operator.settings",
              "database_url = " + url + "\ndatabase_auth = " + token_ + "\nimage_base_url = " + url + "\n");
    writeFile("players.settings", "database_url = " + url + "\nimage_base_url = " + url + "\n");
  }
  void TearDown() override {
    server_.reset();
    std::filesystem::remove_all(dir_);
  }
  void writeFile(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }
  // `horror course --db SERVER COMMAND` with the operator's token.
  ProcessResult course(const std::string& command) {
    return runHorror({"course", "--db", server_->address(), "--settings", (dir_ / "operator.settings").string(),
                      command});
  }
  ProcessResult play(const std::string& script, const std::string& settings) {
    const std::string tests = HORROR_TEST_DIR;
    return runHorror({"play", "--headless", "--script", tests + "/e2e/server/" + script, "--scenes",
                      tests + "/scenes", "--scenes", tests + "/../scenes", "--settings", (dir_ / settings).string()});
  }

  std::filesystem::path dir_;
  std::string token_ = "author-test-token-" + std::to_string(getpid());
  std::unique_ptr<ServeProcess> server_;
};

TEST_F(AuthorOnServerTest, AnAuthoredCourseLintsCleanAndPlays) {
  ProcessResult author = play("author.script", "operator.settings");
  ASSERT_EQ(author.exitCode, 0) << author.output;

  ProcessResult lint = course("lint");
  EXPECT_EQ(lint.exitCode, 0) << lint.output;
  ProcessResult codes = course("codes");
  EXPECT_NE(codes.output.find("yard77 -> yard-2"), std::string::npos) << codes.output;
  EXPECT_EQ(codes.output.find("yard/77"), std::string::npos) << codes.output;
  // The code index is the operator's: without the token it is refused, with a hint.
  for (const char* command : {"codes", "export", "lint"}) {
    ProcessResult refused = runHorror({"course", "--db", server_->address(), command});
    EXPECT_EQ(refused.exitCode, 2) << command << ": " << refused.output;
    EXPECT_NE(refused.output.find("HTTP 401"), std::string::npos) << refused.output;
    EXPECT_NE(refused.output.find("set database_auth"), std::string::npos) << refused.output;
    EXPECT_EQ(refused.output.find("yard77"), std::string::npos) << refused.output;
  }

  ProcessResult players = play("play.script", "players.settings");
  EXPECT_EQ(players.exitCode, 0) << players.output;
}

TEST_F(AuthorOnServerTest, WithoutTheTokenTheFormReportsTheRefusedWrites) {
  ProcessResult stray = play("author_without_token.script", "players.settings");
  EXPECT_EQ(stray.exitCode, 0) << stray.output;
  EXPECT_EQ(stray.output.find(token_), std::string::npos);
  ProcessResult codes = course("codes");
  EXPECT_EQ(codes.exitCode, 0) << codes.output;
  EXPECT_NE(codes.output.find("tarem37 -> tarem_in"), std::string::npos) << codes.output;
  EXPECT_EQ(codes.output.find("stray1"), std::string::npos) << codes.output;
}

}  // namespace
}  // namespace horror::test
