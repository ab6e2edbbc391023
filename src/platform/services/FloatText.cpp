#include "platform/services/FloatText.h"

#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cerrno>
#include <cstdlib>

namespace horror {

std::string shortestFloatTextByPrintf(float value) {
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  if (value == 0) return std::signbit(value) ? "-0" : "0";
  // The fewest significant digits that read back as the same float (at most 9).
  char buf[32];
  int precision = 1;
  for (; precision < 9; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, static_cast<double>(value));
    if (std::strtof(buf, nullptr) == value) break;
  }
  std::snprintf(buf, sizeof buf, "%.*e", precision - 1, static_cast<double>(value));
  // buf is [-]d[.ddd]e±XX: split it into sign, digits and decimal exponent.
  std::string text(buf);
  const bool negative = text[0] == '-';
  if (negative) text.erase(0, 1);
  const auto e = text.find('e');
  const int exponent = std::atoi(text.c_str() + e + 1);
  std::string digits = text.substr(0, e);
  if (digits.size() > 1) digits.erase(1, 1);  // the decimal point
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string scientific = digits.substr(0, 1);
  if (digits.size() > 1) scientific += "." + digits.substr(1);
  char exp[16];  // room for any int exponent: format-truncation cannot be ruled out at compile time
  std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  scientific += exp;

  std::string fixed;
  const int n = static_cast<int>(digits.size());
  if (exponent < 0) {
    fixed = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  } else if (exponent + 1 >= n) {
    // A whole number: to_chars writes its exact value (123456792, not 123456790), which is
    // as long as the shortest digits padded with zeros.
    char whole[64];
    std::snprintf(whole, sizeof whole, "%.0f", std::fabs(static_cast<double>(value)));
    fixed = whole;
  } else {
    fixed = digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
            digits.substr(static_cast<std::size_t>(exponent + 1));
  }
  // As to_chars: the shorter of the two, fixed when they are as long.
  std::string out = fixed.size() <= scientific.size() ? fixed : scientific;
  return negative ? "-" + out : out;
}

const char* readDoubleTextByStrtod(const char* first, const char* last, double& value) {
  if (first == last) return nullptr;
  // strtod also takes leading space, a '+' and hexadecimal; the general format does not.
  const char* digits = *first == '-' ? first + 1 : first;
  if (digits == last || *digits == '+' || *digits == '-' || std::isspace(static_cast<unsigned char>(*digits)))
    return nullptr;
  if (last - digits >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    value = first == digits ? 0.0 : -0.0;  // from_chars reads the "0" alone
    return digits + 1;
  }
  const std::string text(first, last);  // strtod needs the end marked
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str()) return nullptr;
  if (errno == ERANGE && (std::isinf(v) || v == 0)) return nullptr;
  value = v;
  return first + (end - text.c_str());
}

const char* readDoubleText(const char* first, const char* last, double& value) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
  auto [p, ec] = std::from_chars(first, last, value, std::chars_format::general);
  return ec == std::errc() ? p : nullptr;
#else
  return readDoubleTextByStrtod(first, last, value);
#endif
}

std::string shortestFloatText(float value) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
#else
  return shortestFloatTextByPrintf(value);
#endif
}

}  // namespace horror
