// Multipart bodies as the one-time-code endpoint receives them. Input: the
// Content-Type header, a zero byte, the body.
#include <cstdint>
#include <string>

#include "platform/backends/otp/Multipart.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string in(reinterpret_cast<const char*>(data), size);
  auto cut = in.find('\0');
  std::string type = in.substr(0, cut);
  std::string body = cut == std::string::npos ? std::string() : in.substr(cut + 1);
  auto r = horror::Multipart::parse(type, body, 8);
  if (r.ok() && r.parts.size() > 8) __builtin_trap();
  return 0;
}
