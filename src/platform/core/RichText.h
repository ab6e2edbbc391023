// Rich-text tags of the game's texts, and their layout into lines.
//
// Tags understood: <color=NAME> / <color=#rrggbb[aa]> ... </color>, <b> ... </b>,
// <i> ... </i>, <size=N> ... </size> (canvas pixels), <indent=N%> / <indent=Npx> /
// <indent=N> / <indent=Nem> ... </indent>. Tags nest; a closing tag restores the
// style before the matching opening one. Anything else in angle brackets is text,
// shown as written. "\n" breaks the line.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/services/Math.h"

namespace horror {

struct TextStyle {
  bool hasColor = false;  // false: the control's own colour
  Color color;
  bool bold = false;
  bool italic = false;
  int size = 0;           // canvas pixels; 0: the control's font size
  float indent = 0;       // value of the indent tag
  enum class IndentUnit { Pixels, Percent, Em } indentUnit = IndentUnit::Pixels;
  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

struct TextSpan {
  std::string text;        // UTF-8, no tags, no line breaks
  TextStyle style;
  bool lineBreak = false;  // a "\n": the span carries no text
};

std::vector<TextSpan> parseRichText(const std::string& text);
// The text without its tags (what a reader sees), line breaks kept.
std::string plainText(const std::string& text);
// Colour names of the tags (red, green, ...) and "#rrggbb" / "#rrggbbaa".
bool parseColor(const std::string& value, Color& out);

struct LaidRun {
  std::string text;
  TextStyle style;
  float x = 0;      // canvas pixels from the left edge of the box
  float width = 0;
};

struct LaidLine {
  std::vector<LaidRun> runs;
  float width = 0;   // right edge of the last run
  float height = 0;  // tallest run (line height of its font)
};

// Measures a text in a style: its width and line height, canvas pixels.
using MeasureFn = std::function<Vec2(const std::string& text, const TextStyle& style)>;

// Breaks the spans into lines no wider than `width` (canvas pixels): at blanks, and
// inside a word only when the word alone is wider than the line.
std::vector<LaidLine> layoutRichText(const std::vector<TextSpan>& spans, float width, int fontSize,
                                     const MeasureFn& measure);

}  // namespace horror
