/*
 * Keeps posted closures in order under a mutex until drain runs them.
 */
#include "platform/core/MainThreadQueue.h"

namespace horror {

void MainThreadQueue::post(std::function<void()> fn) {
  std::lock_guard lock(mutex_);
  pending_.push_back(std::move(fn));
}

void MainThreadQueue::drain() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    // Running the batch outside the lock lets a closure call post without deadlocking.
    batch.swap(pending_);
  }
  for (auto& fn : batch) fn();
}

bool MainThreadQueue::empty() const {
  std::lock_guard lock(mutex_);
  return pending_.empty();
}

}  // namespace horror
