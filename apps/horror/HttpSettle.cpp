/*
 * Polls tracked requests until they complete, then passes their answers on.
 */
#include "HttpSettle.h"

#include <chrono>
#include <thread>

namespace horror {

void SettlingHttpClient::settle() {
  std::vector<std::function<void()>> waiting;
  {
    // Only the swap is locked, so track can queue new requests during the waits.
    std::lock_guard lock(mutex_);
    waiting.swap(pending_);
  }
  for (auto& handOver : waiting) handOver();
}

void SettlingHttpClient::wait(const Completion& c) {
  while (!c.ready()) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

}  // namespace horror
