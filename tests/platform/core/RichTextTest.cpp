/*
 * Checks tagged text on its way from string to lines: parseRichText cuts it into spans that each
 * carry a style, and layoutRichText wraps these to a width, measuring them with a function the
 * caller passes in. The layout tests pass one that gives each code point the same width, so the
 * expected breaks can be worked out by hand. plainText and parseColor are checked on their own.
 */
#include "platform/core/RichText.h"

#include <gtest/gtest.h>

namespace horror {
namespace {

TEST(RichText, PlainTextDropsOnlyTheTagsItUnderstands) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"<b>어둠</b> 속", "어둠 속"},
      {"<color=red>빨강</color>", "빨강"},
      {"<color=#ff000080>반투명</color>", "반투명"},
      {"<indent=5%>1. 규칙</indent>", "1. 규칙"},
      {"<size=48>큰</size>", "큰"},
      {"a < b > c", "a < b > c"},          // not a tag
      {"<blink>x</blink>", "<blink>x</blink>"},  // unknown tags stay as text
      {"<color=nocolor>x", "<color=nocolor>x"},
      {"</b>stray", "</b>stray"},
      {"<b>open", "open"},
      {"줄\n바꿈", "줄\n바꿈"},
  };
  for (auto& c : cases) EXPECT_EQ(plainText(c.in), c.out) << c.in;
}

TEST(RichText, ClosingTagRestoresTheStyleAroundIt) {
  // The spans are a (red), b (red and bold), c (red) and d (plain).
  auto spans = parseRichText("<color=red>a<b>b</b>c</color>d");
  ASSERT_EQ(spans.size(), 4u);
  EXPECT_TRUE(spans[0].style.hasColor);
  EXPECT_FALSE(spans[0].style.bold);
  EXPECT_TRUE(spans[1].style.bold);
  EXPECT_TRUE(spans[1].style.hasColor);
  EXPECT_FALSE(spans[2].style.bold);
  EXPECT_TRUE(spans[2].style.hasColor);
  EXPECT_FALSE(spans[3].style.hasColor);
  // Closing an outer tag also ends the tags opened inside it.
  auto cut = parseRichText("<color=red><b>x</color>y");
  EXPECT_FALSE(cut.back().style.bold);
}

TEST(RichText, ColoursByNameAndHex) {
  Color c;
  ASSERT_TRUE(parseColor("#00ff0080", c));
  EXPECT_FLOAT_EQ(c.g, 1);
  EXPECT_NEAR(c.a, 128 / 255.0f, 1e-6);
  // Capitals and surrounding quotes are accepted in a colour name.
  ASSERT_TRUE(parseColor("\"Yellow\"", c));
  EXPECT_EQ(c, (Color{1, 1, 0, 1}));
  EXPECT_FALSE(parseColor("#12345", c));
  EXPECT_FALSE(parseColor("#zzzzzz", c));
}

// Every code point is 10 px wide, lines 20 px high.
Vec2 fixed(const std::string& t, const TextStyle&) {
  float n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so 가, three bytes long,
  // counts once.
  for (unsigned char ch : t) n += (ch & 0xC0) != 0x80;
  return {n * 10, 20};
}

std::vector<std::string> lineTexts(const std::vector<LaidLine>& lines) {
  std::vector<std::string> out;
  for (auto& l : lines) {
    std::string s;
    for (auto& r : l.runs) s += r.text;
    out.push_back(s);
  }
  return out;
}

TEST(RichText, LayoutBreaksAtBlanksAndCutsOverlongWords) {
  // "aaa bbb" takes 70 of the 75 px. The blank after it would reach 80, but it stays at the line's
  // end instead of forcing a break.
  auto lines = layoutRichText(parseRichText("aaa bbb ccc"), 75, 36, fixed);
  EXPECT_EQ(lineTexts(lines), (std::vector<std::string>{"aaa bbb ", "ccc"}));
  lines = layoutRichText(parseRichText("가나다라마바"), 40, 36, fixed);
  EXPECT_EQ(lineTexts(lines), (std::vector<std::string>{"가나다라", "마바"}));
  lines = layoutRichText(parseRichText("a\n\nb"), 100, 36, fixed);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_FLOAT_EQ(lines[1].height, 20);  // an empty line keeps its height
}

TEST(RichText, IndentHoldsForWrappedLines) {
  // 10% of 70 is 7 px, which leaves 63. "aaa bbb" needs 70, so it wraps only because the indent
  // narrows the line.
  auto lines = layoutRichText(parseRichText("<indent=10%>aaa bbb</indent>"), 70, 36, fixed);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_FLOAT_EQ(lines[0].runs[0].x, 7);
  EXPECT_FLOAT_EQ(lines[1].runs[0].x, 7);
  // An em is the font size passed in, so 2em at 30 is 60.
  lines = layoutRichText(parseRichText("<indent=2em>x"), 500, 30, fixed);
  EXPECT_FLOAT_EQ(lines[0].runs[0].x, 60);
}

}  // namespace
}  // namespace horror
