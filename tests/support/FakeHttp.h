// An HTTP client for tests: picture requests are answered from a table of
// addresses, each on a thread of its own, as the real client answers from its
// workers. Addresses not in the table fail with status 404.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/Http.h"

namespace horror::test {

class FakeHttp : public HttpClient {
 public:
  ~FakeHttp() override { join(); }

  void servePicture(const std::string& url, int width, int height) {
    auto t = std::make_shared<Texture>();
    t->width = width, t->height = height;
    t->rgba.assign(static_cast<std::size_t>(width) * height * 4, 0x80);
    t->source = url;
    std::lock_guard lock(mutex_);
    pictures_[url] = std::move(t);
  }
  // Waits for every answer to have been delivered.
  void join() {
    std::vector<std::thread> ts;
    {
      std::lock_guard lock(mutex_);
      ts.swap(threads_);
    }
    for (auto& t : ts) t.join();
  }
  std::vector<std::string> requested() const {
    std::lock_guard lock(mutex_);
    return requested_;
  }

  Async<HttpResponse> get(const std::string& url) override {
    Async<HttpResponse> a;
    record(url);
    spawn([a] { a.complete(HttpResponse{false, 404, "", ""}); });
    return a;
  }
  Async<HttpResponse> postForm(const std::string& url, const std::vector<FormPart>&) override { return get(url); }
  Async<ImageResponse> getImage(const std::string& url) override {
    Async<ImageResponse> a;
    record(url);
    std::shared_ptr<Texture> t;
    {
      std::lock_guard lock(mutex_);
      if (auto it = pictures_.find(url); it != pictures_.end()) t = it->second;
    }
    spawn([a, t] {
      ImageResponse r;
      if (t)
        r.ok = true, r.status = 200, r.texture = t;
      else
        r.status = 404, r.error = "not found";
      a.complete(std::move(r));
    });
    return a;
  }

 private:
  void record(const std::string& url) {
    std::lock_guard lock(mutex_);
    requested_.push_back(url);
  }
  template <class F>
  void spawn(F f) {
    std::lock_guard lock(mutex_);
    threads_.emplace_back(std::move(f));
  }
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Texture>> pictures_;
  std::vector<std::string> requested_;
  std::vector<std::thread> threads_;
};

}  // namespace horror::test
