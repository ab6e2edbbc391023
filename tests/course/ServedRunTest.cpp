// The play scripts (tests/e2e/ and the game's tests/e2e/game/) against `horror
// serve` with a server token, as a venue runs it: the players' phone has no token,
// the operator's has it (the scripts that author courses). Each script passes as it
// does on the embedded database, and the server's request log shows no read of the
// root or of a code index (each lists every course's code): the download, the
// resumed start, the operator lookup and the duplicate checks read the code's own
// entry only. The server's stderr goes to serve.log; its request log is in its data folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "support/HorrorProcess.h"

namespace horror::test {
namespace {

namespace fs = std::filesystem;

struct ServedScript {
  std::string name;     // for the test's name
  fs::path script;
  bool game = false;    // on the game's scenes only (else the test scenes first)
  bool operatorPhone;   // the settings carry the server token
};

std::vector<ServedScript> scripts() {
  std::vector<ServedScript> out;
  const fs::path e2e = fs::path(HORROR_TEST_DIR) / "e2e";
  for (bool game : {false, true})
    for (auto& entry : fs::directory_iterator(game ? e2e / "game" : e2e)) {
      if (entry.path().extension() != ".script") continue;
      const std::string stem = entry.path().stem().string();
      out.push_back({(game ? "game_" : "") + stem, entry.path(), game, stem.find("author") != std::string::npos});
    }
  std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.name < b.name; });
  return out;
}

class ServedRunTest : public ::testing::TestWithParam<ServedScript> {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("horror-served-run-" + std::to_string(getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::ofstream(dir_ / "server.settings") << "server_token = " << token_ << "\n";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path dir_;
  std::string token_ = "served-run-token-" + std::to_string(getpid());
  static inline int counter_ = 0;
};

TEST_P(ServedRunTest, PassesAndReadsNoCodeIndex) {
  const ServedScript run = GetParam();
  const std::string log = (dir_ / "serve.log").string();
  ProcessResult play;
  {
    ServeProcess server(dir_ / "db", (dir_ / "server.settings").string(), log);
    ASSERT_GT(server.port(), 0) << "horror serve did not start";
    std::ofstream settings(dir_ / "phone.settings");
    settings << "database_url = " << server.address() << "\n";
    if (run.operatorPhone) settings << "database_auth = " << token_ << "\n";
    settings.close();
    const fs::path tests = HORROR_TEST_DIR;
    std::vector<std::string> args = {"play", "--headless", "--script", run.script.string(), "--settings",
                                     (dir_ / "phone.settings").string()};
    for (const fs::path& scenes : run.game ? std::vector<fs::path>{tests.parent_path() / "scenes"}
                                           : std::vector<fs::path>{tests / "scenes", tests.parent_path() / "scenes"}) {
      args.push_back("--scenes");
      args.push_back(scenes.string());
    }
    play = runHorror(args);
  }
  EXPECT_EQ(play.exitCode, 0) << play.output;
  std::ifstream in(dir_ / "db" / "requests.log");  // the request log, in the data folder
  std::stringstream text;
  text << in.rdbuf();
  const std::string lines = text.str();
  for (const char* index : {"GET /.json", "GET /secret_code.json", "GET /admin_secret_code.json"})
    EXPECT_EQ(lines.find(index), std::string::npos) << index << "\n" << lines;
  EXPECT_EQ(play.output.find(token_), std::string::npos);
  EXPECT_EQ(lines.find(token_), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Scripts, ServedRunTest, ::testing::ValuesIn(scripts()),
                         [](const auto& info) { return info.param.name; });

// The course download itself reads the code's entry.
TEST(ServedRun, TheDownloadReadsTheCodesEntry) {
  const fs::path dir = fs::temp_directory_path() / ("horror-served-entry-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "server.settings") << "server_token = served-entry-token\n";
  std::string lines;
  {
    ServeProcess server(dir / "db", (dir / "server.settings").string(), (dir / "serve.log").string());
    ASSERT_GT(server.port(), 0);
    std::ofstream(dir / "phone.settings") << "database_url = " << server.address() << "\n";
    ProcessResult play = runHorror({"play", "--headless", "--script",
                                    std::string(HORROR_TEST_DIR) + "/e2e/course_download.script", "--settings",
                                    (dir / "phone.settings").string(), "--scenes", std::string(HORROR_TEST_DIR) + "/scenes",
                                    "--scenes", std::string(HORROR_TEST_DIR) + "/../scenes"});
    EXPECT_EQ(play.exitCode, 0) << play.output;
  }
  std::ifstream in(dir / "db" / "requests.log");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("GET /secret_code/***.json 200"), std::string::npos) << text.str();
  fs::remove_all(dir);
}

// The sample course's pictures come from the server the phone reached, whatever its
// address and port, when the server was given no image base: the phone here knows it
// as 127.0.0.2 on a port of its own. A server given one writes it into the course, and
// the phone fetches the pictures there (here an address where nothing answers).
TEST(ServedRun, ThePicturesComeFromTheServerThePhoneReached) {
  struct Case {
    const char* name;
    std::string imageBase;  // the server's setting; empty: none
    bool servedHere;
  };
  for (const Case& c : {Case{"no image base", "", true}, Case{"the operator's", "http://127.0.0.1:1/", false}}) {
    const fs::path dir = fs::temp_directory_path() / ("horror-served-pictures-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    {
      std::ofstream settings(dir / "server.settings");
      if (!c.imageBase.empty()) settings << "image_base_url = " << c.imageBase << "\n";
    }
    std::string lines, seeded;
    {
      ServeProcess server(dir / "db", (dir / "server.settings").string(), (dir / "serve.log").string(),
                          {"--bind", "127.0.0.2"});
      ASSERT_GT(server.port(), 0) << c.name;
      std::ofstream(dir / "phone.settings") << "database_url = http://127.0.0.2:" << server.port() << "/\n";
      ProcessResult play = runHorror({"play", "--headless", "--script",
                                      std::string(HORROR_TEST_DIR) + "/e2e/game/mission_spell.script", "--settings",
                                      (dir / "phone.settings").string(), "--scenes", std::string(HORROR_TEST_DIR) + "/../scenes"});
      EXPECT_EQ(play.exitCode, 0) << c.name << "\n" << play.output;
      std::stringstream db;
      db << std::ifstream(dir / "db" / "course-db.json").rdbuf();
      seeded = db.str();
    }
    std::stringstream text;
    text << std::ifstream(dir / "db" / "requests.log").rdbuf();
    lines = text.str();
    const std::string written = (c.imageBase.empty() ? "/" : c.imageBase) + "velto/image/img_loc_tarem_in_admin_a.png";
    EXPECT_NE(seeded.find("\"" + written + "\""), std::string::npos) << c.name << "\n" << seeded;
    for (const char* picture : {"GET /velto/image/img_loc_tarem_in_admin_a.png 200",
                                "GET /velto/image/img_loc_tarem_in_admin_b.png 200"})
      EXPECT_EQ(lines.find(picture) != std::string::npos, c.servedHere) << c.name << ": " << picture << "\n" << lines;
    fs::remove_all(dir);
  }
}

}  // namespace
}  // namespace horror::test
