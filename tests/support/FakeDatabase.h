// A database backend for tests: one JSON tree in memory, continuations run on a
// worker thread as with the real backends. Reads can be made to fail by path
// prefix, or held until released (an outstanding read).
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "platform/Database.h"

namespace horror::test {

class FakeDatabase : public DatabaseBackend {
 public:
  explicit FakeDatabase(json tree = json::object()) : tree_(std::move(tree)), worker_([this] { run(); }) {}
  ~FakeDatabase() override {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
      holding_ = false;
    }
    wake_.notify_all();
    worker_.join();
  }

  void read(const std::vector<std::string>& path, std::function<void(const DbRead&)> done) override {
    enqueue([this, path, done = std::move(done)] {
      DbRead r;
      std::string joined = join(path);
      bool failing;
      {
        std::lock_guard lock(mutex_);
        failing = std::any_of(failing_.begin(), failing_.end(),
                              [&](const std::string& p) { return joined.rfind(p, 0) == 0; });
        ++reads_;
      }
      if (failing) {
        r.error = "HTTP 503";
      } else {
        r.ok = true;
        std::lock_guard lock(mutex_);
        r.snapshot = DataSnapshot(path.empty() ? "" : path.back(), at(path));
      }
      done(r);
    });
  }
  void write(const std::vector<std::string>& path, json value, std::function<void(const DbWrite&)> done) override {
    enqueue([this, path, value = std::move(value), done = std::move(done)] {
      {
        std::lock_guard lock(mutex_);
        json* node = &tree_;
        for (auto& k : path) {
          if (!node->is_object()) *node = json::object();
          node = &(*node)[k];
        }
        *node = value;
      }
      DbWrite w;
      w.ok = true;
      done(w);
    });
  }
  std::string pushKey() override {
    std::lock_guard lock(mutex_);
    char buf[24];
    std::snprintf(buf, sizeof buf, "-Fake%015d", ++pushes_);
    return buf;
  }
  void drain() override {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return (queue_.empty() && !busy_) || holding_; });
  }

  // Reads below this path (joined with "/") fail from now on.
  void failBelow(std::string prefix) {
    std::lock_guard lock(mutex_);
    failing_.insert(std::move(prefix));
  }
  // While held, requests queue up and nothing completes.
  void hold(bool on) {
    {
      std::lock_guard lock(mutex_);
      holding_ = on;
    }
    wake_.notify_all();
  }
  int reads() const {
    std::lock_guard lock(mutex_);
    return reads_;
  }
  json tree() const {
    std::lock_guard lock(mutex_);
    return tree_;
  }

 private:
  static std::string join(const std::vector<std::string>& p) {
    std::string s;
    for (auto& k : p) s += (s.empty() ? "" : "/") + k;
    return s;
  }
  json at(const std::vector<std::string>& path) const {
    const json* node = &tree_;
    for (auto& k : path) {
      if (!node->is_object() || !node->contains(k)) return nullptr;
      node = &(*node)[k];
    }
    return *node;
  }
  void enqueue(std::function<void()> fn) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(fn));
    }
    wake_.notify_all();
  }
  void run() {
    std::unique_lock lock(mutex_);
    while (true) {
      wake_.wait(lock, [this] { return stop_ || (!queue_.empty() && !holding_); });
      if (queue_.empty() || (stop_ && holding_)) {
        if (stop_) return;
        continue;
      }
      auto fn = std::move(queue_.front());
      queue_.pop_front();
      busy_ = true;
      lock.unlock();
      fn();
      lock.lock();
      busy_ = false;
      idle_.notify_all();
    }
  }

  mutable std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<std::function<void()>> queue_;
  json tree_;
  std::set<std::string> failing_;
  bool stop_ = false, holding_ = false, busy_ = false;
  int reads_ = 0, pushes_ = 0;
  std::thread worker_;
};

}  // namespace horror::test
