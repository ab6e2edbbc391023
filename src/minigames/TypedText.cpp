/*
 * Plain string helpers that build a new string and leave their input alone.
 */
#include "minigames/TypedText.h"

#include "platform/services/FloatText.h"

namespace horror {

std::string fillPlaceholder(std::string_view text, std::string_view value) {
  std::string out;
  out.reserve(text.size());
  std::size_t from = 0;
  // The search resumes behind the placeholder in the source text, so one inside `value` is not
  // expanded again. "At !@#$." with "Gate" gives "At Gate.".
  for (std::size_t at; (at = text.find(kCoursePlaceholder, from)) != std::string_view::npos;
       from = at + kCoursePlaceholder.size()) {
    out.append(text.substr(from, at - from));
    out.append(value);
  }
  out.append(text.substr(from));
  return out;
}

std::string lowerTyped(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string shortFloat(float value) {
  std::string s = shortestFloatText(value);
  if (s == "nan" || s == "-nan") return "NaN";
  if (s == "inf") return "Infinity";
  if (s == "-inf") return "-Infinity";
  // Only the exponent mark changes: "1e-05" becomes "1E-05".
  for (char& c : s)
    if (c == 'e') c = 'E';
  return s;
}

}  // namespace horror
