// On the virtual clock frames run far faster than a web request is answered. The
// host wraps the HTTP client so that, in scripted runs, every frame first waits
// for the requests in flight (each completes: the client has time-outs), so a
// scripted run replays as if the network answered within a frame.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/services/Http.h"

namespace horror {

class SettlingHttpClient final : public HttpClient {
 public:
  // Not `settling` (real-time play): requests go straight through, nothing is kept.
  SettlingHttpClient(std::shared_ptr<HttpClient> inner, bool settling)
      : inner_(std::move(inner)), settling_(settling) {}

  Async<HttpResponse> get(const std::string& url) override { return track(inner_->get(url)); }
  Async<HttpResponse> postForm(const std::string& url, const std::vector<FormPart>& parts) override {
    return track(inner_->postForm(url, parts));
  }
  Async<ImageResponse> getImage(const std::string& url) override { return track(inner_->getImage(url)); }

  // Blocks until every request made so far has completed, and only then hands the
  // answers to their callers: an answer never appears in the middle of a frame, however
  // quick the network thread is.
  void settle();

 private:
  template <class T>
  Async<T> track(Async<T> inner) {
    if (!settling_) return inner;
    Async<T> outer;
    std::lock_guard lock(mutex_);
    pending_.push_back([inner, outer] {
      wait(*inner.state());
      outer.complete(inner.result());
    });
    return outer;
  }
  static void wait(const Completion& c);
  std::shared_ptr<HttpClient> inner_;
  bool settling_;
  std::mutex mutex_;
  std::vector<std::function<void()>> pending_;  // each waits for its request and passes the answer on
};

class HttpSettle : public System {
 public:
  explicit HttpSettle(std::shared_ptr<SettlingHttpClient> http) : http_(std::move(http)) {}
  void sample(Engine&) override { http_->settle(); }

 private:
  std::shared_ptr<SettlingHttpClient> http_;
};

}  // namespace horror
