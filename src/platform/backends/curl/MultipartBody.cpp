/*
 * Writes form fields out as one request body. The caller makes the boundary first, from the same
 * parts, then passes that string to both the body builder and the content type, which must agree.
 */
#include "platform/backends/curl/MultipartBody.h"

#include <random>

namespace horror {

std::string makeMultipartBoundary(const std::vector<FormPart>& parts) {
  static constexpr char kHex[] = "0123456789abcdef";
  thread_local std::mt19937_64 rng{std::random_device{}()};
  for (;;) {
    std::string b = "horror-form-";
    // Each digit uses the low four bits of a fresh random number, so the index stays within 0 to
    // 15.
    for (int i = 0; i < 32; ++i) b += kHex[rng() & 15];
    bool clash = false;
    for (const auto& p : parts) clash = clash || p.value.find(b) != std::string::npos;
    if (!clash) return b;
  }
}

namespace {
std::string quoteName(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (c == '"')
      out += "%22";
    else if (c == '\r')
      out += "%0D";
    else if (c == '\n')
      out += "%0A";
    else
      out += c;
  }
  return out;
}
}  // namespace

std::string buildMultipartBody(const std::vector<FormPart>& parts, const std::string& boundary) {
  std::string body;
  for (const auto& p : parts) {
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data";
    if (!p.name.empty()) body += "; name=\"" + quoteName(p.name) + "\"";
    body += "\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n";
    body += p.value;
    // This line break belongs to the delimiter that follows, so a value arrives without an extra
    // one.
    body += "\r\n";
  }
  body += "--" + boundary + "--\r\n";
  return body;
}

std::string multipartContentType(const std::string& boundary) { return "multipart/form-data; boundary=" + boundary; }

}  // namespace horror
