/*
 * Runs posted jobs one at a time on a thread of its own. Callers change the queue and flags under
 * mutex_ and signal wake_, on which run waits. run signals idle_ once the queue is empty, and that
 * releases drain.
 */
#include "platform/core/SerialWorker.h"

#include <cstdio>
#include <exception>

namespace horror {

SerialWorker::SerialWorker() : thread_([this] { run(); }) {}

SerialWorker::~SerialWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void SerialWorker::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void SerialWorker::drain() {
  if (onWorkerThread()) return;
  std::unique_lock lock(mutex_);
  releasing_ = true;
  wake_.notify_all();
  idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
  releasing_ = false;
}

void SerialWorker::hold(bool on) {
  {
    std::lock_guard lock(mutex_);
    held_ = on;
  }
  wake_.notify_all();
}

bool SerialWorker::onWorkerThread() const { return std::this_thread::get_id() == thread_.get_id(); }

void SerialWorker::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // Stopping overrides a hold, so jobs still queued run before the thread ends.
    wake_.wait(lock, [this] { return stopping_ || (!jobs_.empty() && (!held_ || releasing_)); });
    if (jobs_.empty()) {
      if (stopping_) return;
      continue;
    }
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    // Set under the same lock as the pop; otherwise drain could see an empty queue and return
    // before this job has run.
    busy_ = true;
    lock.unlock();
    try {
      job();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "database worker: a continuation threw: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "database worker: a continuation threw\n");
    }
    lock.lock();
    busy_ = false;
    if (jobs_.empty()) idle_.notify_all();
  }
}

}  // namespace horror
