// Text rules shared by the mini-games: the placeholder that scene texts carry
// where a course value goes in, the lower-casing of typed answers, and the
// number format of on-screen readouts.
#pragma once

#include <string>
#include <string_view>

namespace horror {

// Scene labels carry this where a course value is put in.
inline constexpr std::string_view kCoursePlaceholder = "!@#$";

// Every occurrence of the placeholder replaced by `value` (an empty value removes it).
std::string fillPlaceholder(std::string_view text, std::string_view value);

// ASCII letters to lower case; other bytes (UTF-8 Hangul among them) unchanged.
// Players type answers in either case; accepted answers are written in lower case.
std::string lowerTyped(std::string_view text);

// The shortest text that reads back as the same 32-bit float ("0.25", "-1E-05"),
// the form the readouts have always shown.
std::string shortFloat(float value);

}  // namespace horror
