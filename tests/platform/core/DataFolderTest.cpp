/*
 * Builds small folder trees on disk and checks which one DataFolder::lookUp picks, given a setting
 * and the path of the program. The program is never run: an empty file in the right place is
 * enough. Failed lookups are judged by their error text.
 */
#include "platform/core/DataFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;
using horror::DataFolder;

namespace {

// A folder of its own under the system's temporary folder, removed at the end.
class DataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random number keeps test runs going on at the same time out of each other's folders.
    dir = fs::temp_directory_path() / ("horror-datafolder-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path data(const fs::path& at) {
    fs::create_directories(at / "scenes");
    fs::create_directories(at / "data");
    return at;
  }
  fs::path program(const fs::path& at) {
    // Opening a file for writing does not create its parent folders, so they must exist first.
    fs::create_directories(at.parent_path());
    std::ofstream(at) << "";
    return at;
  }
  fs::path dir;
};

TEST_F(DataFolderTest, FoundBesideTheProgramInItsOrder) {
  const fs::path installed = program(dir / "prefix/bin/horror");
  data(dir / "prefix/share/horror");
  EXPECT_EQ(DataFolder::lookUp("", installed).root(), dir / "prefix/share/horror");

  // A build tree inside the source tree: the nearest folder above with scenes/ and data/.
  const fs::path built = program(dir / "src/build/default/apps/horror");
  // From build/default/apps the search climbs through default and build before src has both
  // folders.
  data(dir / "src");
  EXPECT_EQ(DataFolder::lookUp("", built).root(), dir / "src");
  EXPECT_EQ(DataFolder::lookUp("", built).scenes(), dir / "src/scenes");

  // The setting comes first, and only it counts when given.
  data(dir / "elsewhere");
  EXPECT_EQ(DataFolder::lookUp((dir / "elsewhere").string(), installed).root(), dir / "elsewhere");
  // The installed copy would still be found from the program's path, so a failure here shows that
  // a wrong setting does not fall back to it.
  const DataFolder wrong = DataFolder::lookUp((dir / "nothing").string(), installed);
  EXPECT_FALSE(wrong.found());
  EXPECT_NE(wrong.error().find("HORROR_DATA_DIR=" + (dir / "nothing").string()), std::string::npos) << wrong.error();
}

TEST_F(DataFolderTest, NotFoundNamesWhereItLookedOnOneLine) {
  // scenes/ without data/ is no data folder.
  fs::create_directories(dir / "half/scenes");
  const DataFolder d = DataFolder::lookUp("", program(dir / "half/bin/horror"));
  EXPECT_FALSE(d.found());
  // Both places tried must be named: the share folder beside bin, and the program's own folder
  // where the climb starts.
  EXPECT_NE(d.error().find((dir / "half/share/horror").string()), std::string::npos) << d.error();
  EXPECT_NE(d.error().find((dir / "half/bin").string()), std::string::npos) << d.error();
  EXPECT_EQ(d.error().find('\n'), std::string::npos);
}

TEST_F(DataFolderTest, TheWebPageOfAnInstallOrOfTheSourceTreesWebBuild) {
  data(dir / "share/horror");
  fs::create_directories(dir / "share/horror/web");
  // The program path may be empty here because the setting alone decides.
  EXPECT_EQ(DataFolder::lookUp((dir / "share/horror").string(), {}).webPage(), dir / "share/horror/web");
  data(dir / "src");
  // This tree has no web folder, so the web build's page is named instead, although the test never
  // creates it.
  EXPECT_EQ(DataFolder::lookUp((dir / "src").string(), {}).webPage(), dir / "src/build/web/apps/web/page");
}

}  // namespace
