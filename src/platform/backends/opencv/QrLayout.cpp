/*
 * Works out which modules a version alone fixes, and the check-bit words for format and version
 * information. The constructor draws into a scratch grid where -1 means not fixed, then keeps the
 * set modules as a list in row order, which paint() copies over a picture. formatPlaces() lists
 * modules in the bit order formatDistance() expects, first place highest.
 */
#include "platform/backends/opencv/QrLayout.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <stdexcept>

namespace horror {

namespace {

// Rows (and columns) of the alignment pattern centres by version, 2 to 10.
const std::vector<int> kAlignmentRows[] = {{},           {},           {6, 18},      {6, 22},      {6, 26},     {6, 30},
                                           {6, 34},      {6, 22, 38},  {6, 24, 42},  {6, 26, 46},  {6, 28, 50}};

// Remainder of `value` (already shifted up) divided by the generator `poly` over GF(2).
unsigned bchRemainder(unsigned value, unsigned poly) {
  // Each round cancels the highest set bit, so the loop ends once the value is narrower than
  // `poly`, which must not be 0.
  const auto polyBits = std::bit_width(poly);
  while (std::bit_width(value) >= polyBits) value ^= poly << (std::bit_width(value) - polyBits);
  return value;
}

}  // namespace

QrLayout::QrLayout(int version) : version_(version), n_(17 + 4 * version) {
  // Must come before the table lookup below, which has no bounds check of its own.
  if (version < 1 || version > kMaxVersion) throw std::invalid_argument("QR version out of range");
  const auto& rows = kAlignmentRows[version];
  for (int r : rows)
    for (int c : rows) {
      // Version 2 has rows 6 and 18: three of the four pairs fall on finders, leaving (18, 18).
      const bool underFinder = (r == 6 && c == 6) || (r == 6 && c == rows.back()) || (r == rows.back() && c == 6);
      if (!underFinder) alignment_.emplace_back(c, r);
    }
  // Later entries win where two patterns share a module; they agree there anyway.
  std::vector<int> at(static_cast<size_t>(n_ * n_), -1);
  auto set = [&](int x, int y, bool dark) {
    if (x < 0 || y < 0 || x >= n_ || y >= n_) return;
    at[static_cast<size_t>(y * n_ + x)] = dark ? 0 : 255;
  };
  for (int i = 8; i < n_ - 8; ++i) {
    set(i, 6, i % 2 == 0);
    set(6, i, i % 2 == 0);
  }
  for (cv::Point o : {cv::Point(0, 0), cv::Point(n_ - 7, 0), cv::Point(0, n_ - 7)})
    for (int y = -1; y <= 7; ++y)
      for (int x = -1; x <= 7; ++x) {
        // Ring -1 is the light separator, 0 the dark border, 1 the light ring, 2 and 3 the dark
        // core; set() drops separator modules outside the code.
        const int ring = std::min(std::min(x, y), std::min(6 - x, 6 - y));
        set(o.x + x, o.y + y, ring >= 0 && ring != 1);
      }
  for (cv::Point c : alignment_)
    for (int y = -2; y <= 2; ++y)
      for (int x = -2; x <= 2; ++x) set(c.x + x, c.y + y, std::max(std::abs(x), std::abs(y)) != 1);
  set(8, n_ - 8, true);  // dark in every code
  if (version >= 7) {
    const unsigned v = versionBits(version);
    for (int k = 0; k < 18; ++k) {
      const bool dark = (v >> k) & 1u;
      set(k / 3, n_ - 11 + k % 3, dark);
      set(n_ - 11 + k % 3, k / 3, dark);
    }
  }
  for (int y = 0; y < n_; ++y)
    for (int x = 0; x < n_; ++x)
      if (int v = at[static_cast<size_t>(y * n_ + x)]; v >= 0) fixed_.push_back({{x, y}, static_cast<uchar>(v)});
}

void QrLayout::paint(cv::Mat& bits) const {
  for (const Module& m : fixed_) bits.at<uchar>(m.at.y, m.at.x) = m.value;
}

std::vector<cv::Point> QrLayout::formatPlaces(int copy) const {
  std::vector<cv::Point> p;
  // Steps over row and column 6, which belong to the timing lines.
  if (copy == 0) {
    for (int x = 0; x <= 5; ++x) p.emplace_back(x, 8);
    p.emplace_back(7, 8);
    p.emplace_back(8, 8);
    p.emplace_back(8, 7);
    for (int y = 5; y >= 0; --y) p.emplace_back(8, y);
  } else {
    // Stops short of (8, n_ - 8), the always-dark module.
    for (int y = n_ - 1; y >= n_ - 7; --y) p.emplace_back(8, y);
    for (int x = n_ - 8; x < n_; ++x) p.emplace_back(x, 8);
  }
  return p;
}

int QrLayout::formatDistance(unsigned bits) {
  int best = 15;
  for (unsigned d = 0; d < 32; ++d) {
    const unsigned word = ((d << 10) | bchRemainder(d << 10, 0x537)) ^ 0x5412;
    best = std::min(best, std::popcount((word ^ bits) & 0x7FFFu));
  }
  return best;
}

unsigned QrLayout::versionBits(int version) {
  const unsigned v = static_cast<unsigned>(version);
  // Version 7: 0x7000 leaves remainder 0xC94, giving 0x7C94.
  return (v << 12) | bchRemainder(v << 12, 0x1F25);
}

}  // namespace horror
