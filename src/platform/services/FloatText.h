// Floating-point numbers to text and back, as <charconv> does, on every standard library.
//
// The shortest text that reads back as the same single-precision value, written as
// std::to_chars writes it (fixed or scientific, whichever is shorter: "12.5", "3",
// "1e+20", "-0", "inf", "nan"). Where the standard library has no floating-point
// to_chars (the WebAssembly toolchain's libc++), the same text is found by printing
// with growing precision until it reads back exactly.
#pragma once

#include <string>

namespace horror {

std::string shortestFloatText(float value);
// The printf-based way, on every build, so that tests hold it to std::to_chars.
std::string shortestFloatTextByPrintf(float value);

// As std::from_chars(first, last, value, std::chars_format::general): the end of the
// number read from the start of [first, last), or nullptr when there is none there or
// it is out of range (value is then unchanged). No leading space, sign '+' or hex form.
const char* readDoubleText(const char* first, const char* last, double& value);
const char* readDoubleTextByStrtod(const char* first, const char* last, double& value);

}  // namespace horror
