// A database backend for tests: one JSON tree in memory that reads answer from
// and writes apply to, every write (and every read's path) also recorded in issue order, every
// continuation run on its own worker thread (as the real backends do). Reads and
// writes can be made to fail by path prefix, held until released (an
// outstanding request), or all get no answer (a lost network).
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "operator/CourseWrites.h"
#include "platform/services/Database.h"

namespace horror::test {

class FakeDatabase : public DatabaseBackend {
 public:
  explicit FakeDatabase(json tree = json::object()) : tree_(std::move(tree)), worker_([this] { run(); }) {}
  ~FakeDatabase() override {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
      held_ = false;
    }
    wake_.notify_all();
    worker_.join();
  }

  void read(const std::vector<std::string>& path, std::function<void(const DbRead&)> done) override {
    enqueue([this, path, done = std::move(done)] {
      DbRead r;
      {
        std::lock_guard lock(mutex_);
        ++reads_;
        readPaths_.push_back(path);
        if (unreachable_) {
          r.error = "no network";
          r.unreachable = true;
        } else if (matches(failReads_, path)) {
          r.error = "HTTP 503";
        } else {
          r.ok = true;
          r.snapshot = DataSnapshot(path.empty() ? "" : path.back(), at(path));
        }
      }
      done(r);
    });
  }

  // Records the writer's secret of each such write (secrets()), then writes.
  void writeAs(const std::vector<std::string>& path, json value, const std::string& secret,
               std::function<void(const DbWrite&)> done) override {
    {
      std::lock_guard lock(mutex_);
      secrets_.push_back(secret);
    }
    write(path, std::move(value), std::move(done));
  }
  std::vector<std::string> secrets() const {
    std::lock_guard lock(mutex_);
    return secrets_;
  }

  void write(const std::vector<std::string>& path, json value, std::function<void(const DbWrite&)> done) override {
    {
      std::lock_guard lock(mutex_);
      writes_.push_back({path, value.is_string() ? value.get<std::string>() : value.dump()});
    }
    enqueue([this, path, value = std::move(value), done = std::move(done)] {
      DbWrite w;
      {
        std::lock_guard lock(mutex_);
        if (unreachable_) {
          w.error = "no network";
          w.unreachable = true;
        } else if (matches(failWrites_, path)) {
          w.error = "permission denied";
        } else if (tooSoon_ > 0) {
          --tooSoon_;
          w.error = "HTTP 429";
          w.retryAfter = 2;
        } else {
          arrived_.push_back({path, value.is_string() ? value.get<std::string>() : value.dump()});
          json* node = &tree_;
          for (auto& k : path) {
            if (!node->is_object()) *node = json::object();
            node = &(*node)[k];
          }
          *node = value;
          w.ok = true;
        }
      }
      done(w);
    });
  }

  std::string pushKey() override {
    std::lock_guard lock(mutex_);
    char buf[24];
    std::snprintf(buf, sizeof buf, "-Push%015d", ++pushes_);
    return buf;
  }

  void drain() override {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return (queue_.empty() && !busy_) || held_; });
  }

  // Requests below `prefix` (keys from the root) fail from now on.
  void failReadsBelow(std::vector<std::string> prefix) {
    std::lock_guard lock(mutex_);
    failReads_.push_back(std::move(prefix));
  }
  // The same with the keys joined by "/" ("pacakge/pk/set").
  void failBelow(const std::string& joined) {
    std::vector<std::string> keys;
    std::string key;
    std::istringstream in(joined);
    while (std::getline(in, key, '/')) keys.push_back(key);
    failReadsBelow(std::move(keys));
  }
  void failWritesBelow(std::vector<std::string> prefix) {
    std::lock_guard lock(mutex_);
    failWrites_.push_back(std::move(prefix));
  }
  // The next `n` writes are refused for now (HTTP 429, DbWrite::retryAfter 2 s).
  void refuseWritesForNow(int n) {
    std::lock_guard lock(mutex_);
    tooSoon_ = n;
  }
  // While held, requests queue up and nothing completes.
  void hold(bool on) {
    {
      std::lock_guard lock(mutex_);
      held_ = on;
    }
    wake_.notify_all();
  }
  // From now on no request gets an answer (unreachable), or they do again.
  void unreachable(bool on) {
    std::lock_guard lock(mutex_);
    unreachable_ = on;
  }
  WriteList writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
  }
  // The writes the database took, in the order it took them.
  WriteList arrived() const {
    std::lock_guard lock(mutex_);
    return arrived_;
  }
  void clearWrites() {
    std::lock_guard lock(mutex_);
    writes_.clear();
  }
  json tree() const {
    std::lock_guard lock(mutex_);
    return tree_;
  }
  int pushes() const {
    std::lock_guard lock(mutex_);
    return pushes_;
  }
  int reads() const {
    std::lock_guard lock(mutex_);
    return reads_;
  }
  // Reads of the root or of a code index itself (each lists every course's code).
  int indexReads() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(readPaths_.begin(), readPaths_.end(), [](const auto& p) {
      return p.empty() || (p.size() == 1 && (p[0] == "secret_code" || p[0] == "admin_secret_code"));
    }));
  }
  // The path of every read answered so far, in order.
  std::vector<std::vector<std::string>> readPaths() const {
    std::lock_guard lock(mutex_);
    return readPaths_;
  }

 private:
  static bool matches(const std::vector<std::vector<std::string>>& prefixes, const std::vector<std::string>& path) {
    for (auto& p : prefixes)
      if (p.size() <= path.size() && std::equal(p.begin(), p.end(), path.begin())) return true;
    return false;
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
      wake_.wait(lock, [this] { return stop_ || (!queue_.empty() && !held_); });
      if (queue_.empty()) {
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
  WriteList writes_, arrived_;
  std::vector<std::string> secrets_;
  std::vector<std::vector<std::string>> readPaths_;
  std::vector<std::vector<std::string>> failReads_, failWrites_;
  int tooSoon_ = 0;
  bool stop_ = false, held_ = false, busy_ = false, unreachable_ = false;
  int pushes_ = 0, reads_ = 0;
  std::thread worker_;
};

}  // namespace horror::test
