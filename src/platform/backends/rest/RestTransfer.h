// One blocking HTTP exchange of the REST database client, run on its worker thread:
// on libcurl natively (RestTransferCurl.cpp), on the browser's fetch in the web build
// (backends/web/RestTransferFetch.cpp). The client builds the address and reads the
// answer; this only carries the bytes, under the same time limits on both.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace horror {

struct RestTransfer {
  std::string url;
  const char* method = "GET";
  const std::string* body = nullptr;  // a body (PUT, POST), or none
  const char* contentType = "application/json";  // the body's
  std::string writerSecret;           // sent as X-Horror-Team-Secret when set (a team's report)
  std::chrono::milliseconds connectTimeout{10'000};
  std::chrono::milliseconds totalTimeout{30'000};
  std::string caBundle;               // natively: a PEM file of trusted roots; empty: the system's
  std::size_t maxAnswerBytes = 64u << 20;
};

struct RestTransferResult {
  bool answered = false;  // an HTTP answer arrived (any status)
  long status = 0;
  std::string body;
  std::string error;      // why no answer arrived (without the address, which may hold the token)
  // The answer was refused as it came, for nesting deeper than JsonLimits allows, so that a
  // hostile answer is never held whole (status: what the server answered, if it did).
  bool tooDeep = false;
};

RestTransferResult performRestTransfer(const RestTransfer& transfer);

// Percent-encodes every byte but the unreserved ones (A-Z a-z 0-9 - . _ ~).
inline std::string escapeUrlPart(const std::string& s) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char ch : s) {
    if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-' || ch == '.' ||
        ch == '_' || ch == '~') {
      out += static_cast<char>(ch);
    } else {
      out += '%';
      out += hex[ch >> 4];
      out += hex[ch & 15];
    }
  }
  return out;
}

}  // namespace horror
