// The HTTP client service in the web build: the browser's fetch (FetchTransfer.h) on one
// worker thread, requests in the order they were made. Each request's Async completes
// exactly once, as natively; bad addresses fail at once without a request; multipart
// bodies are the same bytes as natively (MultipartBody.h). Destroying the client
// answers every request still queued with an error.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "platform/core/SerialWorker.h"
#include "platform/services/Http.h"

namespace horror {

struct FetchHttpOptions {
  unsigned long totalTimeoutMs = 30'000;         // the whole request (native: also 10 s to connect)
  std::size_t maxBodyBytes = 32u * 1024 * 1024;  // larger answers fail
};

class FetchHttpClient final : public HttpClient {
 public:
  explicit FetchHttpClient(FetchHttpOptions options = {});
  ~FetchHttpClient() override;

  Async<HttpResponse> get(const std::string& url) override;
  Async<HttpResponse> postForm(const std::string& url, const std::vector<FormPart>& parts) override;
  Async<ImageResponse> getImage(const std::string& url) override;

  // Why `url` cannot be requested ("" when it can): as CurlHttpClient::urlProblem.
  static std::string urlProblem(const std::string& url);

 private:
  Async<HttpResponse> sendText(std::string url, bool post, std::string body, std::string contentType);
  FetchHttpOptions options_;
  std::shared_ptr<std::atomic<bool>> stopping_;
  std::unique_ptr<SerialWorker> worker_;
};

}  // namespace horror
