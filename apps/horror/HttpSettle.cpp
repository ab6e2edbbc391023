#include "HttpSettle.h"

#include <chrono>
#include <thread>

namespace horror {

void SettlingHttpClient::settle() {
  std::vector<std::shared_ptr<Completion>> waiting;
  {
    std::lock_guard lock(mutex_);
    waiting.swap(pending_);
  }
  for (auto& c : waiting)
    while (!c->ready()) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

}  // namespace horror
