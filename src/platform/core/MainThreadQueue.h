// Hand-off from other threads to the main loop: worker threads post closures,
// the engine drains the queue once per frame, on the main thread, right after
// input sampling. Services that complete work on worker threads (the database
// client, the HTTP client) either set atomic completion flags that routines poll,
// or post here when the continuation must touch scene state.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace horror {

class MainThreadQueue {
 public:
  void post(std::function<void()> fn);
  // Runs every closure posted before the call; closures posted while draining run next frame.
  void drain();
  bool empty() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> pending_;
};

}  // namespace horror
