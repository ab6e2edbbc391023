// The result of an asynchronous service request (a web or database request): the
// service completes it from its worker thread, a routine `co_await`s it.
#pragma once

#include <atomic>
#include <memory>
#include <utility>

namespace horror {

// Completion flag shared between a request's worker thread and the routine that
// waits for it. The worker writes the result, then sets `done` with release; the
// main thread tests `done` with acquire before reading the result.
struct Completion {
  std::atomic<bool> done{false};
  bool ready() const { return done.load(std::memory_order_acquire); }
  void markDone() { done.store(true, std::memory_order_release); }
};

template <class T>
struct AsyncState : Completion {
  T value{};
  void complete(T v) {
    value = std::move(v);
    markDone();
  }
};

// The handle a service returns for an asynchronous request; `co_await` it in a routine.
template <class T>
class Async {
 public:
  Async() : state_(std::make_shared<AsyncState<T>>()) {}
  explicit Async(std::shared_ptr<AsyncState<T>> s) : state_(std::move(s)) {}
  bool ready() const { return state_->ready(); }
  // Only after ready() is true.
  const T& result() const { return state_->value; }
  void complete(T v) const { state_->complete(std::move(v)); }
  const std::shared_ptr<AsyncState<T>>& state() const { return state_; }

 private:
  std::shared_ptr<AsyncState<T>> state_;
};

}  // namespace horror
