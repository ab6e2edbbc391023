// `horror tags check`: what an operator's photo of a printed sheet would give the camera.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <unistd.h>
#include <string>

#include "platform/backends/opencv/QrScanner.h"
#include "platform/backends/opencv/SyntheticView.h"
#include "platform/backends/opencv/TagArt.h"

namespace horror {
namespace {

namespace fs = std::filesystem;

// Renders synthetic photos of tags and QR codes, saves them in a folder of the process's own, runs
// the built program's tags check on them through a shell and searches what it prints. The photos
// are drawn from fixed seeds. One test expects both pictures to be recognised and outlined in
// copies, the other expects a reason for each picture that gives nothing.
struct Output {
  int status;
  std::string out;
};
Output check(const std::string& args) {
  // The shell splits args at spaces, so paths go in unquoted and must hold none. Standard error is
  // merged in because the tests look for failure reasons in the same text.
  const std::string cmd = std::string(HORROR_BINARY) + " tags check " + args + " 2>&1";
  Output r{-1, {}};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 512> buf{};
  while (fgets(buf.data(), buf.size(), p)) r.out += buf.data();
  // This is the raw wait status, not the exit code: an exit with 1 reads as 256 on Linux. Compare
  // it only with 0; -1 stays when the command could not be started.
  r.status = pclose(p);
  return r;
}

// A photo larger than a camera frame: the picture tilted over a wall.
cv::Mat photo(const cv::Mat& picture, unsigned seed) {
  SyntheticView view({1600, 1200});
  SeededRandom rnd(seed);
  ViewConditions c;
  c.scale = 0.6, c.tiltDeg = 25, c.tiltAxisDeg = 40, c.rollDeg = 12, c.noiseSigma = 2;
  return view.render(picture, view.background(rnd), c, rnd).frame;
}

class TagsCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tags-check-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string write(const std::string& name, const cv::Mat& img) {
    const fs::path p = dir / name;
    // OpenCV picks the format from the extension, so a .jpg name also puts the picture through
    // lossy compression.
    cv::imwrite(p.string(), img);
    return p.string();
  }
  fs::path dir;
};

TEST_F(TagsCheck, SaysPerPictureWhatIsRecognisedAndDrawsIt) {
  const std::string tag = write("tag.jpg", photo(makeTagPicture(1), 3));
  const std::string qr = write("qr.png", photo(makeQrPicture("미션 통과"), 4));
  Output r = check(tag + " " + qr + " --annotate");
  EXPECT_EQ(r.status, 0) << r.out;
  const auto tagAt = r.out.find(tag), qrAt = r.out.find(qr);
  ASSERT_NE(tagAt, std::string::npos) << r.out;
  ASSERT_NE(qrAt, std::string::npos) << r.out;
  // The report is cut where the second path starts, so a result printed under the wrong picture
  // fails. This relies on the report following the order of the arguments.
  const std::string tagPart = r.out.substr(tagAt, qrAt - tagAt), qrPart = r.out.substr(qrAt);
  EXPECT_NE(tagPart.find("tag Tag_02: recognised"), std::string::npos) << r.out;
  EXPECT_EQ(tagPart.find("QR"), std::string::npos) << r.out;
  EXPECT_NE(qrPart.find("QR \"미션 통과\": recognised"), std::string::npos) << r.out;
  EXPECT_EQ(qrPart.find("tag Tag_"), std::string::npos) << r.out;
  // The copies are the pictures' size with the outline drawn in colour; the photos are untouched.
  for (const char* name : {"tag", "qr"}) {
    // The copy's name drops the original extension: tag.jpg gives tag.checked.png.
    cv::Mat copy = cv::imread((dir / (std::string(name) + ".checked.png")).string());
    ASSERT_FALSE(copy.empty()) << name;
    EXPECT_EQ(copy.size(), cv::Size(1600, 1200));
    cv::Mat hsv, coloured;
    cv::cvtColor(copy, hsv, cv::COLOR_BGR2HSV);
    // Every hue passes, since 8-bit hues end at 179; only strong saturation (200 up) and
    // brightness (150 up) select a pixel.
    cv::inRange(hsv, cv::Scalar(0, 200, 150), cv::Scalar(180, 255, 255), coloured);
    EXPECT_GT(cv::countNonZero(coloured), 1000) << name << ": no outline drawn";
  }
}

TEST_F(TagsCheck, NothingRecognisedOrUnreadableFailsWithAReason) {
  SeededRandom rnd(5);
  const std::string wall = write("wall.png", SyntheticView({1600, 1200}).background(rnd));
  const fs::path notPicture = dir / "notes.jpg";
  FILE* f = std::fopen(notPicture.string().c_str(), "w");
  std::fputs("not a picture", f);
  std::fclose(f);
  const std::string missing = (dir / "missing.png").string();
  Output r = check(wall + " " + notPicture.string() + " " + missing);
  // One run takes all three bad inputs, so the checks below also show that one failure does not
  // keep the others from being reported.
  EXPECT_NE(r.status, 0) << r.out;
  // The 1600 x 1200 picture is reported as read at 0.4 of its size: 1600 x 0.4 = 640 and 1200 x
  // 0.4 = 480.
  EXPECT_NE(r.out.find(wall + " (1600 x 1200, read at 640 x 480):\n  nothing recognised"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(notPicture.string() + ": not a picture that can be read"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(missing + ": not a picture that can be read"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace horror
