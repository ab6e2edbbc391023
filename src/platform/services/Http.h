// The HTTP client service: GET, POST of a multipart form, and picture downloads.
// Requests run off the main thread; `co_await` the returned Async in a routine.
// Every request completes exactly once (answered, HTTP error, transport error,
// bad image). HTTPS certificates are verified.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/Async.h"
#include "platform/services/Texture.h"

namespace horror {

struct HttpResponse {
  bool ok = false;        // a transport-level answer with status 200..299
  long status = 0;        // 0 when no answer arrived
  std::string body;
  std::string error;      // transport error text when status is 0
};

// One part of a multipart/form-data body. A part with an empty name is sent with
// a Content-Disposition that carries no name (some endpoints read such a part).
struct FormPart {
  std::string name;
  std::string value;
};

struct ImageResponse {
  bool ok = false;
  long status = 0;
  std::string error;
  std::shared_ptr<Texture> texture;  // set when ok
};

// Whether an address may carry a credential (a token in its query or a header):
// https, or plain http to a loopback host (127.x, localhost, [::1]); plain http to
// any other host only when `overPlainHttp` (a trusted venue network), since anyone
// on the network could read it there.
bool credentialMayTravelTo(const std::string& url, bool overPlainHttp);

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  virtual Async<HttpResponse> get(const std::string& url) = 0;
  virtual Async<HttpResponse> postForm(const std::string& url, const std::vector<FormPart>& parts) = 0;
  // Downloads and decodes a PNG or JPEG; "null", a non-image or an error fails.
  virtual Async<ImageResponse> getImage(const std::string& url) = 0;
};

}  // namespace horror
