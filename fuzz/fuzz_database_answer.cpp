// A database answer as the game's REST client takes it: arriving in pieces (the
// first byte sets their size) through the depth check that refuses it while it
// arrives, then parsed into a snapshot that the game walks. Must refuse or read,
// never crash or recurse on the input's depth.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/backends/rest/RestDatabase.h"
#include "platform/core/BoundedJson.h"

namespace {
std::size_t walk(const horror::DataSnapshot& s, int depth) {
  std::size_t n = 1;
  if (depth > 40) __builtin_trap();  // deeper than the limit lets through
  for (const auto& child : s.children()) n += walk(child, depth + 1);
  return n;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t piece = 1 + data[0] * 64u;
  std::string_view answer(reinterpret_cast<const char*>(data + 1), size - 1);
  horror::JsonDepthScanner scanner;
  for (std::size_t at = 0; at < answer.size(); at += piece)
    if (!scanner.feed(answer.substr(at, piece))) return 0;
  auto read = horror::RestDatabase::readAnswer("key", std::string(answer), 1u << 20);
  if (read.ok) (void)walk(read.snapshot, 0);
  return 0;
}
