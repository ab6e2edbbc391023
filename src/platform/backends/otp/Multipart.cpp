/*
 * Reads a multipart/form-data body in one forward pass and stops with a reason at the first thing
 * it does not accept. The boundary is taken from the Content-Type value, then the reader
 * alternates between delimiter lines and parts until the closing delimiter. One parameter splitter
 * serves both the Content-Type value and the Content-Disposition lines. A failure returns only its
 * reason, without the parts already read.
 */
#include "platform/backends/otp/Multipart.h"

#include <cctype>

namespace horror {

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  // std::tolower is undefined for negative values other than EOF, hence the cast to unsigned char
  // first.
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The result still points into the caller's text and must not outlive it.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

struct Param {
  std::string key;  // lower case
  std::string value;
};

// Splits `type; k=v; k="quoted \" value"` into the type and its parameters.
bool splitHeaderValue(std::string_view v, std::string& type, std::vector<Param>& params) {
  // Without a ';' this is npos: the whole value becomes the type and the loop does not run.
  std::size_t i = v.find(';');
  type = lower(trim(v.substr(0, i)));
  while (i != std::string_view::npos && i < v.size()) {
    ++i;  // past ';'
    while (i < v.size() && (v[i] == ' ' || v[i] == '\t')) ++i;
    // A trailing ';' is accepted.
    if (i >= v.size()) break;
    const std::size_t eq = v.find('=', i);
    if (eq == std::string_view::npos) return false;
    Param p{lower(trim(v.substr(i, eq - i))), {}};
    i = eq + 1;
    while (i < v.size() && (v[i] == ' ' || v[i] == '\t')) ++i;
    if (i < v.size() && v[i] == '"') {
      ++i;
      bool closed = false;
      while (i < v.size()) {
        // A backslash passes the next character through, so "a\"b" gives a"b. A backslash as the
        // very last character leaves the quotes unclosed, and the value is refused.
        if (v[i] == '\\' && i + 1 < v.size()) {
          p.value += v[i + 1];
          i += 2;
        } else if (v[i] == '"') {
          closed = true;
          ++i;
          break;
        } else {
          p.value += v[i++];
        }
      }
      if (!closed) return false;
      while (i < v.size() && (v[i] == ' ' || v[i] == '\t')) ++i;
      // Only blanks may stand between the closing quote and the next ';', so "a"b is refused.
      if (i < v.size() && v[i] != ';') return false;
    } else {
      const std::size_t end = v.find(';', i);
      // With no further ';' the value runs to the end, and i becomes npos, which ends the loop.
      p.value = std::string(trim(v.substr(i, end - i)));
      i = end;
    }
    if (p.key.empty()) return false;
    params.push_back(std::move(p));
  }
  return true;
}

MultipartResult failure(std::string why) {
  MultipartResult r;
  r.error = std::move(why);
  return r;
}

}  // namespace

std::optional<std::string> Multipart::boundaryOf(std::string_view contentType, std::string* error) {
  auto fail = [&](const char* why) -> std::optional<std::string> {
    if (error) *error = why;
    return std::nullopt;
  };
  std::string type;
  std::vector<Param> params;
  if (!splitHeaderValue(contentType, type, params)) return fail("malformed Content-Type header");
  if (type != "multipart/form-data") return fail("Content-Type is not multipart/form-data");
  for (const auto& p : params) {
    // The first boundary parameter decides; a second one is not looked at.
    if (p.key != "boundary") continue;
    if (p.value.empty()) return fail("empty multipart boundary");
    if (p.value.size() > 70) return fail("multipart boundary longer than 70 characters");
    return p.value;
  }
  return fail("no boundary in the multipart Content-Type");
}

MultipartResult Multipart::parse(std::string_view contentType, std::string_view body, std::size_t maxParts) {
  std::string error;
  auto boundary = boundaryOf(contentType, &error);
  if (!boundary) return failure(error);
  return parseWithBoundary(*boundary, body, maxParts);
}

MultipartResult Multipart::parseWithBoundary(std::string_view boundary, std::string_view body, std::size_t maxParts) {
  if (boundary.empty()) return failure("empty multipart boundary");
  const std::string dash = "--" + std::string(boundary);
  // The CRLF before a boundary line belongs to the delimiter, so it is not part of the value
  // before it.
  const std::string delimiter = "\r\n" + dash;

  // The first delimiter opens the body or follows a preamble line.
  std::size_t pos;
  if (body.substr(0, dash.size()) == dash) {
    pos = dash.size();
  } else {
    const std::size_t at = body.find(delimiter);
    if (at == std::string_view::npos) return failure("multipart body does not contain its boundary");
    pos = at + delimiter.size();
  }

  MultipartResult result;
  // At the top of each round pos is just past a delimiter and at most body.size(), which keeps
  // substr from throwing. Whatever follows the closing "--" is ignored.
  for (;;) {
    // After a delimiter: "--" closes the body, otherwise the line must end.
    if (body.substr(pos, 2) == "--") return result;
    while (pos < body.size() && (body[pos] == ' ' || body[pos] == '\t')) ++pos;
    // With boundary X, a content line starting "--XY" also ends up here and the whole body is
    // refused.
    if (body.substr(pos, 2) != "\r\n") return failure("multipart boundary line not followed by CRLF");
    pos += 2;
    // Tested only when another part begins, so exactly maxParts parts and a closing delimiter
    // still pass.
    if (result.parts.size() == maxParts) return failure("too many parts in the multipart body");

    // Without this test, the search below could find a blank line further on and take content for
    // headers.
    if (body.substr(pos, 2) == "\r\n") return failure("multipart part without Content-Disposition");
    const std::size_t headersEnd = body.find("\r\n\r\n", pos);
    if (headersEnd == std::string_view::npos) return failure("multipart part headers not terminated");
    MultipartPart part;
    bool disposition = false;
    std::string_view headers = body.substr(pos, headersEnd - pos);
    while (!headers.empty()) {
      const std::size_t eol = headers.find("\r\n");
      std::string_view line = headers.substr(0, eol);
      // The last header line has no CRLF left in this view, so eol is npos there and the loop
      // ends.
      headers = eol == std::string_view::npos ? std::string_view{} : headers.substr(eol + 2);
      const std::size_t colon = line.find(':');
      if (colon == std::string_view::npos) return failure("multipart part header line without ':'");
      const std::string key = lower(trim(line.substr(0, colon)));
      const std::string_view value = trim(line.substr(colon + 1));
      if (key == "content-disposition") {
        std::string type;
        std::vector<Param> params;
        if (!splitHeaderValue(value, type, params) || type != "form-data")
          return failure("multipart part disposition is not form-data");
        disposition = true;
        for (auto& p : params) {
          // An empty name is stored as an empty string, which differs from nullopt for no name. A
          // repeated parameter keeps its last value.
          if (p.key == "name") part.name = std::move(p.value);
          if (p.key == "filename") part.filename = std::move(p.value);
        }
      } else if (key == "content-type") {
        part.contentType = std::string(value);
      }
    }
    if (!disposition) return failure("multipart part without Content-Disposition");

    const std::size_t contentStart = headersEnd + 4;
    // An empty value still needs the delimiter's own CRLF after the blank line that ends the
    // headers.
    const std::size_t next = body.find(delimiter, contentStart);
    if (next == std::string_view::npos) return failure("multipart body ends before its closing boundary");
    part.value = std::string(body.substr(contentStart, next - contentStart));
    result.parts.push_back(std::move(part));
    pos = next + delimiter.size();
  }
}

}  // namespace horror
