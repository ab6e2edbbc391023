// The download through the REST client against `horror serve`, started by the test
// on a free loopback port with a fresh data folder (seeded with the sample course).
#include <unistd.h>

#include <filesystem>

#include "support/HorrorProcess.h"
#include "support/TitleFixture.h"
#include "course/CourseSeed.h"
#include "platform/backends/rest/RestDatabase.h"

namespace horror::test {


// The server's lifetime is tied to each test: SetUp starts it on an empty folder named after the
// process id, so parallel test processes do not share data. Tests boot the title themselves,
// because the address exists only once the server runs.
class RestDownloadTest : public TitleFixture {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("horror-rest-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    server_ = std::make_unique<ServeProcess>(dir_);
    // A fatal failure here makes gtest skip the test body, while TearDown still runs and removes
    // the folder.
    ASSERT_GT(server_->port(), 0) << "horror serve did not start";
  }
  // The order matters: the title goes first, while its server can still answer, then the process,
  // and last the folder that the process writes to.
  void TearDown() override {
    TitleFixture::TearDown();
    server_.reset();
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
  std::unique_ptr<ServeProcess> server_;
};

TEST_F(RestDownloadTest, SampleCourseDownloadsAndUnknownCodesFail) {
  struct Case {
    const char* typed;
    bool found;
  };
  for (Case c : {Case{"TAREM37", true}, Case{"tarem37", true}, Case{"", false}, Case{"nope", false}}) {
    store = nullptr;
    bootOn(std::make_shared<RestDatabase>(RestDatabase::Options{.address = server_->address()}));
    confirm(c.typed);
    ASSERT_TRUE(settle()) << c.typed;
    EXPECT_EQ(course().isChecked.load(), c.found) << c.typed;
    if (c.found) {
      EXPECT_EQ(course().codeLocation, "tarem_in");
      EXPECT_EQ(SaveManager::instance->point2, 300);
      // A server given no image base writes its pictures from its root (PictureAddress).
      EXPECT_EQ(SaveManager::instance->locImage3, "/" + std::string(SampleCourse::kPictureB));
      EXPECT_EQ(store->getString("secret_code"), "tarem37");
    } else {
      EXPECT_EQ(field().text, "") << c.typed;
      EXPECT_EQ(store->getString("secret_code"), "");
    }
    EXPECT_FALSE(logContains("tarem37"));
  }
}

TEST_F(RestDownloadTest, AnUnreachableServerEndsTheDownload) {
  // A port nobody listens on: every read fails, the download still ends.
  bootOn(std::make_shared<RestDatabase>(RestDatabase::Options{.address = "http://127.0.0.1:1/"}));
  confirm("tarem37");
  ASSERT_TRUE(runUntil([&] { return logHas("Error Out"); }, 3000));
  frames(12);
  EXPECT_FALSE(course().isChecked.load());
  EXPECT_EQ(field().text, "");
}

TEST(SampleSeedTest, SeedFileHoldsTheSampleCourseAndPassesLint) {
  std::string error;
  auto tree = CourseSeed::load(CourseSeed::defaultFile(), "http://pics/", error);
  ASSERT_TRUE(tree) << error;
  json course = (*tree)["pacakge"]["tarem_in"];
  // The expected course borrows the owner id from the loaded tree, so this comparison accepts
  // whatever id the seed holds.
  json want = SampleCourse::course("http://pics/", course["onwwner_id"], true);
  EXPECT_EQ(course, want);
  EXPECT_EQ((*tree)["owner"], SampleCourse::owner());
  EXPECT_EQ((*tree)["secret_code"], (json{{"tarem37", "tarem_in"}}));
}

}  // namespace horror::test
