// Play scripts from outside: the parser must answer a script or an error, never crash.
#include <cstdint>
#include <string>

#include "platform/script/Script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto r = horror::parseScript(std::string(reinterpret_cast<const char*>(data), size), "fuzz.script");
  (void)r;
  return 0;
}
