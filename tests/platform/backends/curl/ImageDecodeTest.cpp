/*
 * Feeds decodeImage and loadImageFile with pictures the test helpers encode in memory, so the
 * expected pixels are known without sample files. PNG results are compared exactly and JPEG
 * results within a tolerance, while unusable input must give no texture and a filled error string.
 */
#include "platform/backends/image/ImageDecode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "TestImages.h"

namespace horror {
namespace {

TEST(ImageDecode, PngKeepsEveryPixelAndRowOrder) {
  const auto px = test::gradientPixels(5, 3);
  std::string error;
  auto tex = decodeImage(test::encodePng(5, 3, px), "mem.png", &error);
  ASSERT_TRUE(tex) << error;
  EXPECT_EQ(tex->width, 5);
  EXPECT_EQ(tex->height, 3);
  // Red depends on x and green on y, and the picture is not square, so flipped rows or swapped
  // axes would show up here.
  EXPECT_EQ(tex->rgba, px);
  EXPECT_EQ(tex->source, "mem.png");
}

TEST(ImageDecode, JpegDecodesToOpaqueRgbaOfTheSameSize) {
  const auto px = test::gradientPixels(6, 4);
  std::string error;
  auto tex = decodeImage(test::encodeJpeg(6, 4, px), {}, &error);
  ASSERT_TRUE(tex) << error;
  ASSERT_EQ(tex->width, 6);
  ASSERT_EQ(tex->height, 4);
  // Four bytes a pixel, 96 in all, although a JPEG stores no alpha.
  ASSERT_EQ(tex->rgba.size(), 6u * 4u * 4u);
  // Lossy: the blue channel (200 everywhere) survives closely; alpha is dropped.
  for (std::size_t i = 0; i < tex->rgba.size(); i += 4) {
    EXPECT_NEAR(tex->rgba[i + 2], 200, 12);
    // The source alpha ran from 255 down to 250, so 255 throughout shows that the decoder fills it
    // in.
    EXPECT_EQ(tex->rgba[i + 3], 255);
  }
}

TEST(ImageDecode, RefusesWhatIsNoPngOrJpeg) {
  // Source for the cut-off cases below: the first 8 bytes are just the signature, and half the
  // file has a valid start but incomplete data.
  const std::string png = test::encodePng(4, 4, test::gradientPixels(4, 4));
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"text", "<html>not found</html>"},
      {"gif", "GIF89a\x01\x00\x01\x00\x00\x00\x00;"},
      {"bmp", std::string("BM") + std::string(60, '\0')},
      {"png signature only", png.substr(0, 8)},
      {"truncated png", png.substr(0, png.size() / 2)},
      {"jpeg signature only", "\xFF\xD8\xFF\xE0"},
  };
  for (const auto& c : cases) {
    // Fresh for each case, so a message left by an earlier one cannot satisfy the check.
    std::string error;
    EXPECT_FALSE(decodeImage(c.bytes, {}, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

TEST(ImageDecode, LoadsFilesAndReportsMissingOnes) {
  // The process id keeps test runs going on at the same time from sharing the file.
  const auto path = std::filesystem::temp_directory_path() / ("horror_image_" + std::to_string(::getpid()) + ".png");
  const auto px = test::gradientPixels(2, 2);
  {
    // The block closes the stream, which flushes the bytes before the file is loaded.
    std::ofstream out(path, std::ios::binary);
    out << test::encodePng(2, 2, px);
  }
  auto tex = loadImageFile(path.string());
  // Removed before the checks, so a failing one leaves nothing behind; the same path then serves
  // as the missing file below.
  std::filesystem::remove(path);
  ASSERT_TRUE(tex);
  EXPECT_EQ(tex->rgba, px);
  EXPECT_EQ(tex->source, path.string());

  std::string error;
  EXPECT_FALSE(loadImageFile(path.string(), &error));
  EXPECT_NE(error.find("cannot open"), std::string::npos);
}

}  // namespace
}  // namespace horror
