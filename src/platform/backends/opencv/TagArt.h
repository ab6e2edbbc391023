// The project's own image tags "Tag_01" ... "Tag_05": pictures drawn by a seeded
// program, rich in corners at several scales (so that a tag far away still shows
// features) and unlike each other (each tag has its own seed, palette and mix of
// shapes). The committed PNGs under scenes/assets/tags/ were made by this code.
#pragma once

#include <opencv2/core.hpp>
#include <string>

namespace horror {

constexpr int kTagCount = 5;

// "Tag_01" for index 0 ... "Tag_05" for index 4.
std::string tagName(int index);

// Tag picture number `index` (0-based), a square BGR image of `size` pixels.
cv::Mat makeTagPicture(int index, int size = 512);

// A picture of the same family that is not a tag (for negative tests), by seed.
cv::Mat makeDecoyPicture(std::uint32_t seed, int size = 512);

}  // namespace horror
