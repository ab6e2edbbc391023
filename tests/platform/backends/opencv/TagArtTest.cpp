#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "platform/backends/opencv/TagArt.h"

namespace horror {
namespace {

// The camera tracker's targets are the committed PNGs, while test frames, printed pages
// and `horror tags make` draw the tags again from their seeds: the two must be the same
// picture, whichever compiler built the drawing code.
TEST(TagArt, DrawsTheCommittedTagsPixelForPixel) {
  for (int i = 0; i < kTagCount; ++i) {
    SCOPED_TRACE(tagName(i));
    const std::string file = std::string(HORROR_SOURCE_DIR) + "/scenes/assets/tags/" + tagName(i) + ".png";
    const cv::Mat committed = cv::imread(file, cv::IMREAD_COLOR);
    ASSERT_FALSE(committed.empty()) << file;
    const cv::Mat drawn = makeTagPicture(i);
    ASSERT_EQ(drawn.size(), committed.size());
    ASSERT_EQ(drawn.type(), committed.type());
    cv::Mat differs;
    cv::compare(drawn.reshape(1), committed.reshape(1), differs, cv::CMP_NE);
    EXPECT_EQ(cv::countNonZero(differs), 0) << "pixel channels that differ from " << file;
  }
}

}  // namespace
}  // namespace horror
