/*
 * Checks where Log sends its lines and how it keeps its file small. Each test works in a temporary
 * directory of its own, writes through a Log and reads the files back, partly while the Log still
 * has them open.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/services/Log.h"

namespace horror {

namespace {
// Returns the whole file, or an empty string if it cannot be opened.
std::string read(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
}  // namespace

TEST(LogTest, StderrCarriesWarningsOnlyAndTheFileEveryLine) {
  // The process id keeps test runs going on at the same time out of each other's files.
  const auto dir = std::filesystem::temp_directory_path() / ("horror-log-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  Log log;
  log.setStderr(false);
  ASSERT_TRUE(log.setFile((dir / "horror.log").string()));
  ::testing::internal::CaptureStderr();
  // With setStderr(false) a plain line stays off stderr, but a warning still gets there.
  log.write("SCGPS CALLED");
  log.warn("no audio device: playing without sound");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "no audio device: playing without sound\n");
  // The log is still open here, so its lines must reach the file without waiting for it to close.
  EXPECT_EQ(read(dir / "horror.log"), "SCGPS CALLED\nno audio device: playing without sound\n");

  ::testing::internal::CaptureStdout();
  log.setStdout(true);  // `--log -`
  log.write("IsActive!!!");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "IsActive!!!\n");
  std::filesystem::remove_all(dir);
}

TEST(LogTest, TheFileIsRotatedAtItsLimitKeepingOneOlderFile) {
  const auto dir = std::filesystem::temp_directory_path() / ("horror-log-rotate-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const auto file = dir / "horror.log";
  {
    Log log;
    log.setStderr(false);
    ASSERT_TRUE(log.setFile(file.string(), 100));
    for (int i = 0; i < 25; ++i) log.write("line " + std::to_string(100 + i));  // 9 bytes a line
    EXPECT_EQ(read(file.string() + ".1"), [] {
      std::string s;
      for (int i = 12; i < 24; ++i) s += "line " + std::to_string(100 + i) + "\n";
      return s;
    }());
    EXPECT_EQ(read(file), "line 124\n");
  }
  // A file already past the limit when the app starts is rotated first.
  std::ofstream(file, std::ios::app) << std::string(200, 'x') << "\n";
  Log again;
  again.setStderr(false);
  ASSERT_TRUE(again.setFile(file.string(), 100));
  again.write("fresh");
  EXPECT_EQ(read(file), "fresh\n");
  EXPECT_EQ(read(file.string() + ".1").size(), 9u + 201u);
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".2"));
  std::filesystem::remove_all(dir);
}

}  // namespace horror
