// The HTTP client service on libcurl. A small pool of worker threads performs the
// transfers; each request's Async is completed exactly once, from a worker thread
// (or at once, on the calling thread, when the address is unusable and no
// request is made). Destroying the client aborts transfers in flight and
// completes everything still queued with an error, so no routine waits forever.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/Http.h"

namespace horror {

struct CurlHttpOptions {
  std::size_t workers = 4;                     // transfers that may run at the same time
  long connectTimeoutMs = 10'000;              // TCP + TLS connection set-up
  long totalTimeoutMs = 30'000;                // whole request, connection included
  std::size_t maxBodyBytes = 32u * 1024 * 1024;  // larger answers fail (protects memory)
  long maxRedirects = 5;                       // followed for http/https only
  std::string caFile;                          // extra CA bundle (PEM path); empty = system store
  std::string userAgent = "horror/0.1";
};

class CurlHttpClient final : public HttpClient {
 public:
  explicit CurlHttpClient(CurlHttpOptions options = {});
  ~CurlHttpClient() override;
  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  Async<HttpResponse> get(const std::string& url) override;
  Async<HttpResponse> postForm(const std::string& url, const std::vector<FormPart>& parts) override;
  Async<ImageResponse> getImage(const std::string& url) override;

  // Why `url` cannot be requested ("" when it can): empty, the text "null", not
  // absolute http(s), or no host. Such requests fail without touching the network.
  static std::string urlProblem(const std::string& url);

  const CurlHttpOptions& options() const { return options_; }

  struct Transfer;  // internal: one request's parameters and collected answer

 private:
  using Job = std::function<void(void* curl)>;  // runs on a worker with its easy handle
  using Abandon = std::function<void()>;        // completes the request when it never runs

  void enqueue(Job job, Abandon abandon);
  void workerLoop();
  void perform(void* curl, Transfer& t) const;
  // GET or POST of a text answer: checks the address, queues the transfer, completes once.
  Async<HttpResponse> sendText(std::string url, bool post, std::string body, std::string contentType);

  CurlHttpOptions options_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::pair<Job, Abandon>> queue_;
  bool stopping_ = false;
  std::atomic<bool> abort_{false};  // read by transfers in progress
  std::vector<std::thread> threads_;
};

}  // namespace horror
