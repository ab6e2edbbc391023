// On the virtual clock frames run far faster than a web request is answered. The
// host wraps the HTTP client so that, in scripted runs, every frame first waits
// for the requests in flight (each completes: the client has time-outs), so a
// scripted run replays as if the network answered within a frame.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/Engine.h"
#include "platform/Http.h"

namespace horror {

class SettlingHttpClient final : public HttpClient {
 public:
  explicit SettlingHttpClient(std::shared_ptr<HttpClient> inner) : inner_(std::move(inner)) {}

  Async<HttpResponse> get(const std::string& url) override { return track(inner_->get(url)); }
  Async<HttpResponse> postForm(const std::string& url, const std::vector<FormPart>& parts) override {
    return track(inner_->postForm(url, parts));
  }
  Async<ImageResponse> getImage(const std::string& url) override { return track(inner_->getImage(url)); }

  // Blocks until every request made so far has completed.
  void settle();

 private:
  template <class T>
  Async<T> track(Async<T> a) {
    std::lock_guard lock(mutex_);
    pending_.push_back(a.state());
    return a;
  }
  std::shared_ptr<HttpClient> inner_;
  std::mutex mutex_;
  std::vector<std::shared_ptr<Completion>> pending_;
};

class HttpSettle : public System {
 public:
  explicit HttpSettle(std::shared_ptr<SettlingHttpClient> http) : http_(std::move(http)) {}
  void sample(Engine&) override { http_->settle(); }

 private:
  std::shared_ptr<SettlingHttpClient> http_;
};

}  // namespace horror
