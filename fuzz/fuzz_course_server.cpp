// Feeds arbitrary requests to the course server's request handling (no sockets),
// bodies up to the 1 MB that -max_len lets through (deep nesting included), and
// their paths to the request log's masking.
// Input: method selector byte, then the path and the body separated by a zero byte.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/backends/server/CourseServer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static horror::CourseServer server({.bodyLimit = 2u << 20, .log = [](std::string_view) {}});
  if (size < 1) return 0;
  static const char* methods[] = {"GET", "PUT", "POST", "PATCH", "DELETE"};
  std::string method = methods[data[0] % 5];
  std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  auto cut = rest.find('\0');
  std::string path = rest.substr(0, cut);
  std::string body = cut == std::string::npos ? std::string() : rest.substr(cut + 1);
  std::multimap<std::string, std::string> query;
  if (data[0] & 0x80) query.emplace("shallow", "true");
  auto r = server.handle(method, path, query, body);
  if (horror::CourseServer::logPath(path).size() > 210) __builtin_trap();
  if (r.status < 200 || r.status > 599) __builtin_trap();
  if (data[0] & 0x40) server.handle("DELETE", "/.json", {}, "");  // keep the tree small
  return 0;
}
