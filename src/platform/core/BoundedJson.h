// JSON from outside (request bodies, database answers, course files) parsed with
// limits: at most 32 levels of nesting, the hosted database's own limit, checked
// while parsing so that no deeper tree is ever built, and a size limit checked
// before parsing. Nothing here recurses on the input's depth.
//
//   std::string why;
//   auto value = parseBoundedJson(body, &why);          // nullopt: refused, `why` says so
//   JsonDepthScanner scan;  scan.feed(chunk) ...        // false once a chunk goes too deep
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace horror {

struct JsonLimits {
  std::size_t maxDepth = 32;          // arrays and objects nested in one another
  std::size_t maxBytes = 16u << 20;   // the text's size
};

// Where and why a text is not JSON. `detail` is the parser's own message, which may
// quote the text: for files whose author needs it (scenes), never for answers or
// bodies that can hold secrets.
struct JsonSyntaxError {
  std::size_t byte = 0;
  std::string detail;
};

// The value of `text`, or nullopt with `error` (when given) set when it is not JSON,
// is nested deeper than the limit or is larger than it; `syntax` (when given) is set
// when it is not JSON.
std::optional<nlohmann::json> parseBoundedJson(std::string_view text, std::string* error = nullptr,
                                               JsonLimits limits = {}, JsonSyntaxError* syntax = nullptr);

// A file's JSON under the same limits; the size is checked before it is read.
std::optional<nlohmann::json> readBoundedJsonFile(const std::string& file, std::string& error,
                                                  JsonLimits limits = {});

// Follows the nesting depth of JSON text that arrives in pieces, so that a body can
// be refused while it is still arriving. It checks depth only (strings and escapes
// are followed so that brackets inside them do not count), not the grammar.
class JsonDepthScanner {
 public:
  explicit JsonDepthScanner(std::size_t maxDepth = JsonLimits{}.maxDepth) : maxDepth_(maxDepth) {}
  // False once the text so far nests deeper than the limit (and from then on).
  bool feed(std::string_view chunk);
  bool tooDeep() const { return tooDeep_; }
  // Whether every string, array and object opened so far was closed.
  bool closed() const { return !tooDeep_ && !inString_ && depth_ == 0; }

 private:
  std::size_t maxDepth_;
  std::size_t depth_ = 0;
  bool inString_ = false;
  bool escaped_ = false;
  bool tooDeep_ = false;
};

}  // namespace horror
