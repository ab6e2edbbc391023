/*
 * Parses JSON under a size and a depth limit, from memory or from a file. The file reader bounds
 * what it reads and hands the text to parseBoundedJson, which checks the size, scans large texts
 * with JsonDepthScanner and then parses through a builder that counts open arrays and objects. The
 * scanner keeps its state between chunks, so it also serves text that arrives in pieces.
 */
#include "platform/core/BoundedJson.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace horror {

using json = nlohmann::json;

namespace {
// Builds the tree through nlohmann's own DOM builder, but stops the parse as soon as
// an array or object would open below the depth limit.
class DepthLimitedBuilder {
 public:
  DepthLimitedBuilder(json& result, std::size_t maxDepth) : dom_(result, false), maxDepth_(maxDepth) {}

  bool null() { return dom_.null(); }
  bool boolean(bool v) { return dom_.boolean(v); }
  bool number_integer(json::number_integer_t v) { return dom_.number_integer(v); }
  bool number_unsigned(json::number_unsigned_t v) { return dom_.number_unsigned(v); }
  bool number_float(json::number_float_t v, const std::string& s) { return dom_.number_float(v, s); }
  bool string(json::string_t& v) { return dom_.string(v); }
  bool binary(json::binary_t& v) { return dom_.binary(v); }
  // open() comes first: when it returns false the container is not built, and a false result from
  // a handler makes sax_parse stop.
  bool start_object(std::size_t n) { return open() && dom_.start_object(n); }
  bool key(json::string_t& k) { return dom_.key(k); }
  bool end_object() {
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t n) { return open() && dom_.start_array(n); }
  bool end_array() {
    --depth_;
    return dom_.end_array();
  }
  // Keeps the position and message for the caller instead of passing the error to the DOM builder.
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
    errorAt_ = position;
    why_ = e.what();
    return false;
  }

  bool tooDeep() const { return tooDeep_; }
  std::size_t errorAt() const { return errorAt_; }
  const std::string& why() const { return why_; }

 private:
  // Counts before comparing: with a limit of 32 the 32nd nested container opens and the 33rd is
  // refused.
  bool open() {
    if (++depth_ > maxDepth_) {
      tooDeep_ = true;
      return false;
    }
    return true;
  }

  nlohmann::detail::json_sax_dom_parser<json> dom_;
  std::size_t maxDepth_;
  std::size_t depth_ = 0;
  bool tooDeep_ = false;
  std::size_t errorAt_ = 0;
  std::string why_;
};

void setError(std::string* error, std::string message) {
  if (error) *error = std::move(message);
}
}  // namespace

std::optional<json> parseBoundedJson(std::string_view text, std::string* error, JsonLimits limits,
                                     JsonSyntaxError* syntax) {
  if (text.size() > limits.maxBytes) {
    setError(error, "the JSON text is larger than " + std::to_string(limits.maxBytes) + " bytes");
    return std::nullopt;
  }
  // A large text that ends inside a string or an array is refused before the parser
  // sees it: the parser keeps copies of the unfinished token for its message.
  if (text.size() > 64 * 1024) {
    JsonDepthScanner scan(limits.maxDepth);
    scan.feed(text);
    if (scan.tooDeep()) {
      setError(error, "the JSON text nests deeper than " + std::to_string(limits.maxDepth) + " levels");
      return std::nullopt;
    }
    // A bare number or a complete string also counts as closed; whether the text is valid is left
    // to the parser.
    if (!scan.closed()) {
      setError(error, "the JSON text ends inside a string, array or object");
      return std::nullopt;
    }
  }
  json result;
  DepthLimitedBuilder builder(result, limits.maxDepth);
  bool ok = false;
  try {
    // The last two arguments make the parser reject text after the value and treat comments as
    // errors.
    ok = json::sax_parse(text.begin(), text.end(), &builder, json::input_format_t::json, true, false);
  } catch (const json::exception&) {
    ok = false;  // the builder's own errors (none expected) count as malformed text
  }
  if (ok) return result;
  // Tested first because a depth stop does not go through parse_error: errorAt would still be 0
  // and the message would blame the syntax.
  if (builder.tooDeep()) {
    setError(error, "the JSON text nests deeper than " + std::to_string(limits.maxDepth) + " levels");
  } else {
    setError(error, "the text is not valid JSON (at byte " + std::to_string(builder.errorAt()) + ")");
    if (syntax) *syntax = {builder.errorAt(), builder.why()};
  }
  return std::nullopt;
}

std::optional<json> readBoundedJsonFile(const std::string& file, std::string& error, JsonLimits limits) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "cannot open " + file + ": " + std::strerror(errno);
    return std::nullopt;
  }
  struct stat st {};
  // Used when the size is unknown, as for a pipe or after a failed stat: the read is then bounded
  // by the limit alone.
  std::size_t expected = limits.maxBytes;
  if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) expected = static_cast<std::size_t>(st.st_size);
  if (expected > limits.maxBytes) {
    error = file + " is larger than " + std::to_string(limits.maxBytes) + " bytes";
    return std::nullopt;
  }
  std::string text;
  text.resize(expected + 1);  // one byte more shows a file that grew past the limit
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A short read is the normal case: a 10-byte file gets an 11-byte buffer, and gcount trims it
  // back to 10.
  text.resize(static_cast<std::size_t>(in.gcount()));
  std::string why;
  auto value = parseBoundedJson(text, &why, limits);
  if (!value) error = file + ": " + why;
  return value;
}

bool JsonDepthScanner::feed(std::string_view chunk) {
  // Once too deep, the scanner stays so; closing brackets in later chunks do not clear it.
  if (tooDeep_) return false;
  for (char c : chunk) {
    // Both string flags are members, so a chunk may end inside a string or right after a
    // backslash. In "a\"[" the escaped quote does not end the string, so the bracket is not
    // counted.
    if (inString_) {
      if (escaped_)
        escaped_ = false;
      else if (c == '\\')
        escaped_ = true;
      else if (c == '"')
        inString_ = false;
      continue;
    }
    if (c == '"') {
      inString_ = true;
    } else if (c == '[' || c == '{') {
      if (++depth_ > maxDepth_) {
        tooDeep_ = true;
        return false;
      }
    } else if ((c == ']' || c == '}') && depth_ > 0) {
      // Stray closers at depth 0 are ignored, as the unsigned depth would wrap around. Bracket
      // kinds are not matched: "[}" returns to 0.
      --depth_;
    }
  }
  return true;
}

}  // namespace horror
