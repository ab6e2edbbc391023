/*
 * Turns a string with tags into styled spans, and spans into measured lines. parseRichText scans
 * the text once, carrying the current style and a stack of open tags; applyTag decides whether a
 * bracketed text is a tag and what it changes. layoutRichText then moves a pen position x through
 * the spans word by word, asking the caller's measure function for each size. The two stages share
 * no state: the span list is all that passes between them, and a line break travels in it as a
 * span of its own.
 */
#include "platform/core/RichText.h"

#include <cstdlib>
#include <map>
#include <optional>

namespace horror {

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string lower(std::string s) {
  // tolower is undefined for negative values, which a plain char can hold for UTF-8 bytes, hence
  // the cast.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string unquote(std::string v) {
  // A lone quote is both front and back, so the size test keeps it as it is.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) return v.substr(1, v.size() - 2);
  return v;
}

std::optional<float> number(const std::string& s) {
  if (s.empty()) return std::nullopt;
  char* end = nullptr;
  float v = std::strtof(s.c_str(), &end);
  // The whole string must be consumed: "12" passes, "12x" does not.
  if (end != s.c_str() + s.size()) return std::nullopt;
  return v;
}

// Applies an opening tag to `style`; false when the tag is not one of ours.
bool applyTag(const std::string& name, const std::string& value, TextStyle& style) {
  // The assignment yields true, which doubles as the result; a tag such as <b=1> carries a value
  // and is refused.
  if (name == "b" && value.empty()) return style.bold = true;
  if (name == "i" && value.empty()) return style.italic = true;
  if (name == "color") {
    Color c;
    if (!parseColor(value, c)) return false;
    style.hasColor = true;
    style.color = c;
    return true;
  }
  if (name == "size") {
    std::string v = value;
    // The value arrives as written, neither lowercased nor unquoted, so "20px" is accepted but
    // "20PX" fails in number().
    if (v.size() > 2 && v.substr(v.size() - 2) == "px") v.resize(v.size() - 2);
    auto n = number(v);
    if (!n || *n <= 0) return false;
    style.size = static_cast<int>(*n + 0.5f);
    return true;
  }
  if (name == "indent") {
    std::string v = value;
    TextStyle::IndentUnit unit = TextStyle::IndentUnit::Pixels;
    // A bare number means pixels. "10%" gives 10 with Percent, "2em" gives 2 with Em; the unit is
    // resolved only at layout, where the width and font size are known.
    if (!v.empty() && v.back() == '%') {
      unit = TextStyle::IndentUnit::Percent;
      v.pop_back();
    } else if (v.size() > 2 && v.substr(v.size() - 2) == "px") {
      v.resize(v.size() - 2);
    } else if (v.size() > 2 && v.substr(v.size() - 2) == "em") {
      unit = TextStyle::IndentUnit::Em;
      v.resize(v.size() - 2);
    }
    auto n = number(v);
    if (!n || *n < 0) return false;
    style.indent = *n;
    style.indentUnit = unit;
    return true;
  }
  return false;
}

// The high bits of the lead byte give the length of the sequence: 0xC3 >> 5 is 6, so two bytes;
// 0xE2 >> 4 is 0xE, so three.
std::size_t utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  return 1;  // a stray byte counts alone
}

}  // namespace

// Leaves `out` untouched when it returns false. Case and one pair of matching quotes are ignored.
bool parseColor(const std::string& raw, Color& out) {
  std::string value = lower(unquote(raw));
  static const std::map<std::string, Color> names{
      {"black", {0, 0, 0, 1}},      {"white", {1, 1, 1, 1}},         {"red", {1, 0, 0, 1}},
      {"green", {0, 1, 0, 1}},      {"blue", {0, 0, 1, 1}},          {"yellow", {1, 1, 0, 1}},
      {"orange", {1, 0.5f, 0, 1}},  {"purple", {0.63f, 0.13f, 0.94f, 1}}, {"grey", {0.5f, 0.5f, 0.5f, 1}},
      {"gray", {0.5f, 0.5f, 0.5f, 1}}, {"cyan", {0, 1, 1, 1}},       {"magenta", {1, 0, 1, 1}}};
  if (auto it = names.find(value); it != names.end()) {
    out = it->second;
    return true;
  }
  if (value.size() != 7 && value.size() != 9) return false;
  if (value[0] != '#') return false;
  float ch[4] = {0, 0, 0, 1};
  // Seven characters give three passes and keep alpha at 1; nine give four. "#ff8000" becomes 1,
  // 128/255 and 0.
  for (std::size_t i = 0; i * 2 + 1 < value.size(); ++i) {
    int hi = hexDigit(value[1 + i * 2]), lo = hexDigit(value[2 + i * 2]);
    if (hi < 0 || lo < 0) return false;
    ch[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  out = {ch[0], ch[1], ch[2], ch[3]};
  return true;
}

std::vector<TextSpan> parseRichText(const std::string& text) {
  std::vector<TextSpan> out;
  // Each open tag remembers the style before it, so that its closing tag restores it.
  std::vector<std::pair<std::string, TextStyle>> open;
  TextStyle style;
  std::string pending;
  // Must run before `style` changes, because the pending text belongs to the style in force while
  // it was collected.
  auto flush = [&] {
    if (!pending.empty()) out.push_back(TextSpan{pending, style, false});
    pending.clear();
  };
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '\n') {
      flush();
      // The break carries the current style so that layout can start the next line at its indent.
      out.push_back(TextSpan{{}, style, true});
      ++i;
      continue;
    }
    if (c == '<') {
      auto close = text.find('>', i + 1);
      if (close != std::string::npos) {
        std::string body = text.substr(i + 1, close - i - 1);
        bool closing = !body.empty() && body[0] == '/';
        if (closing) {
          std::string name = lower(body.substr(1));
          // The nearest open tag of that name ends, with every tag opened inside it.
          for (auto it = open.rbegin(); it != open.rend(); ++it)
            if (it->first == name) {
              flush();
              style = it->second;
              // std::next(it).base() is the forward iterator to the very element `it` refers to.
              // In "<b><i>x</b>" this drops both entries, so a later "</i>" matches nothing and
              // shows as text.
              open.erase(std::next(it).base(), open.end());
              i = close + 1;
              goto next;
            }
        } else {
          auto eq = body.find('=');
          std::string name = lower(eq == std::string::npos ? body : body.substr(0, eq));
          std::string value = eq == std::string::npos ? std::string() : body.substr(eq + 1);
          // Applied to a copy, so that a refused tag leaves the current style alone.
          TextStyle changed = style;
          if (applyTag(name, value, changed)) {
            flush();
            open.emplace_back(name, style);
            style = changed;
            i = close + 1;
            continue;
          }
        }
      }
    }
    // Only the '<' of a refused tag is taken as text and scanning goes on right behind it: in
    // "<x<b>" the "<x" is shown and "<b>" still opens bold.
    pending += c;
    ++i;
  next:;
  }
  flush();
  return out;
}

std::string plainText(const std::string& text) {
  std::string out;
  for (auto& s : parseRichText(text)) out += s.lineBreak ? std::string("\n") : s.text;
  return out;
}

std::vector<LaidLine> layoutRichText(const std::vector<TextSpan>& spans, float width, int fontSize,
                                     const MeasureFn& measure) {
  // One line exists from the start, so lines.back() is valid and empty input still yields a line
  // of base height.
  std::vector<LaidLine> lines(1);
  float x = 0;
  float baseHeight = measure("", TextStyle{}).y;
  // With a width of 400, 10% is 40 pixels; 2em is also 40 at size 20, where the span's own size
  // goes before fontSize.
  auto indentOf = [&](const TextStyle& s) {
    switch (s.indentUnit) {
      case TextStyle::IndentUnit::Percent: return width * s.indent / 100.0f;
      case TextStyle::IndentUnit::Em: return s.indent * static_cast<float>(s.size ? s.size : fontSize);
      default: return s.indent;
    }
  };
  float indent = 0;
  auto newLine = [&] {
    if (lines.back().height == 0) lines.back().height = baseHeight;
    lines.emplace_back();
    x = indent;
  };
  auto place = [&](const std::string& piece, const TextStyle& style, Vec2 size) {
    LaidLine& line = lines.back();
    // Joins a piece to the previous run when the style is equal and they touch. The joined text is
    // measured again, since its width may differ from the sum of its parts.
    if (!line.runs.empty() && line.runs.back().style == style &&
        line.runs.back().x + line.runs.back().width == x) {
      line.runs.back().text += piece;
      line.runs.back().width = measure(line.runs.back().text, style).x;
    } else {
      line.runs.push_back(LaidRun{piece, style, x, size.x});
    }
    x = line.runs.back().x + line.runs.back().width;
    line.width = x;
    line.height = std::max(line.height, size.y);
  };
  for (const TextSpan& span : spans) {
    indent = indentOf(span.style);
    if (span.lineBreak) {
      newLine();
      continue;
    }
    // Only moves the pen forward; text already past the indent continues where it is.
    if (x < indent) x = indent;
    // Words keep their trailing blank, so that joined runs measure as one text.
    std::size_t pos = 0;
    while (pos < span.text.size()) {
      std::size_t blank = span.text.find(' ', pos);
      std::size_t end = blank == std::string::npos ? span.text.size() : blank + 1;
      std::string word = span.text.substr(pos, end - pos);
      pos = end;
      std::string visible = word;
      while (!visible.empty() && visible.back() == ' ') visible.pop_back();
      Vec2 size = measure(word, span.style);
      // Trailing blanks don't count for the fit: at x 60 of 100, a word 40 wide, or 45 with its
      // blank, stays on the line. A width of zero or less turns wrapping off.
      if (x + measure(visible, span.style).x <= width || width <= 0) {
        place(word, span.style, size);
        continue;
      }
      // At the indent the line has no room to gain, and breaking would only leave an empty line.
      if (x > indent) newLine();
      if (x + measure(visible, span.style).x <= width) {
        place(word, span.style, size);
        continue;
      }
      // A word wider than the line: cut it by characters.
      std::string piece;
      for (std::size_t k = 0; k < word.size();) {
        std::size_t n = utf8Length(static_cast<unsigned char>(word[k]));
        std::string ch = word.substr(k, n);
        // The test for an empty piece puts at least one character on each line, however narrow.
        // With characters 30 wide and a width of 100, "abcde" splits into "abc" and "de".
        if (!piece.empty() && x + measure(piece + ch, span.style).x > width) {
          place(piece, span.style, measure(piece, span.style));
          newLine();
          piece.clear();
        }
        piece += ch;
        k += n;
      }
      if (!piece.empty()) place(piece, span.style, measure(piece, span.style));
    }
  }
  if (lines.back().height == 0) lines.back().height = baseHeight;
  return lines;
}

}  // namespace horror
