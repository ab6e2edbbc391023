// Timed routines: C++20 coroutines owned by a game object.
//
//   Routine Blink(float period) {          // a member function of a component
//     while (true) {
//       light.setActive(!light.activeSelf());
//       co_await Wait::seconds(period);    // resumes in the first frame >= period later
//     }
//   }
//   startRoutine(Blink(0.5f));             // runs the first step at once
//
// Waits: `Wait::seconds(s)`, `Wait::nextFrame()`, `Wait::frames(n)`, `Wait::until(pred)`,
// and `co_await` of an `Async<T>` (a web or database request), which yields its result.
// Every wait lasts at least until the next frame's routine phase, even `seconds(0)`.
// A routine ends when its body returns, when it is stopped, or for good when its
// object is deactivated or destroyed (its coroutine frame is destroyed then, so
// its locals are released). Parameters are copied into the coroutine frame: pass
// by value, never a reference or a capturing lambda's state that may die first.
//
// Compiler note (GCC 12): a lambda written inside a co_await expression is destroyed
// twice when its captures have destructors (shared or weak pointers, strings,
// handles). Capture only `this` and plain values there, or bind the awaiter to a
// named local first:  auto ready = Wait::until([ref] { ... });  co_await ready;
#pragma once

#include <atomic>
#include "platform/core/Coroutine.h"
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/Async.h"

namespace horror {

class Clock;
class Log;

// What a suspended routine waits for.
struct WaitCondition {
  enum class Kind { Frames, Seconds, Until, Completion } kind = Kind::Frames;
  std::int64_t frames = 1;
  double seconds = 0;
  std::function<bool()> predicate;
  std::shared_ptr<Completion> completion;
};

class Routine;

namespace detail {
struct RoutinePromise;
using RoutineHandle = coro::coroutine_handle<RoutinePromise>;

struct RoutinePromise {
  WaitCondition wait;
  std::int64_t suspendFrame = 0;  // frame in which the routine last suspended
  double suspendTime = 0;         // clock time then
  const Clock* clock = nullptr;
  std::exception_ptr error;

  Routine get_return_object();
  coro::suspend_always initial_suspend() noexcept { return {}; }
  coro::suspend_always final_suspend() noexcept { return {}; }
  void return_void() {}
  void unhandled_exception() { error = std::current_exception(); }
};

struct WaitAwaiter {
  WaitCondition condition;
  bool await_ready() const noexcept { return false; }
  void await_suspend(RoutineHandle h) noexcept { h.promise().wait = std::move(condition); }
  void await_resume() const noexcept {}
};
}  // namespace detail

// The coroutine type of a routine. Move-only; a Routine that is never started
// destroys its coroutine frame without running it.
class Routine {
 public:
  using promise_type = detail::RoutinePromise;
  explicit Routine(detail::RoutineHandle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }
  detail::RoutineHandle release() { return std::exchange(handle_, {}); }

 private:
  detail::RoutineHandle handle_;
};

inline Routine detail::RoutinePromise::get_return_object() {
  return Routine(RoutineHandle::from_promise(*this));
}

namespace Wait {
inline detail::WaitAwaiter nextFrame() { return {WaitCondition{WaitCondition::Kind::Frames, 1, 0, {}, {}}}; }
inline detail::WaitAwaiter frames(std::int64_t n) {
  return {WaitCondition{WaitCondition::Kind::Frames, n < 1 ? 1 : n, 0, {}, {}}};
}
inline detail::WaitAwaiter seconds(double s) { return {WaitCondition{WaitCondition::Kind::Seconds, 1, s, {}, {}}}; }
inline detail::WaitAwaiter until(std::function<bool()> pred) {
  return {WaitCondition{WaitCondition::Kind::Until, 1, 0, std::move(pred), {}}};
}
}  // namespace Wait

// `co_await request` suspends until the request has completed and yields its result.
template <class T>
struct AsyncAwaiter {
  Async<T> async;
  bool await_ready() const noexcept { return false; }
  void await_suspend(detail::RoutineHandle h) noexcept {
    h.promise().wait = WaitCondition{WaitCondition::Kind::Completion, 1, 0, {}, async.state()};
  }
  const T& await_resume() const noexcept { return async.result(); }
};
template <class T>
AsyncAwaiter<T> operator co_await(Async<T> a) {
  return {std::move(a)};
}

using RoutineId = std::uint64_t;

// The routines of one game object. Given its time source rather than reading a
// global clock, so that tests advance time exactly.
class RoutineManager {
 public:
  RoutineManager(const Clock& clock, Log& log) : clock_(&clock), log_(&log) {}
  ~RoutineManager();
  RoutineManager(const RoutineManager&) = delete;
  RoutineManager& operator=(const RoutineManager&) = delete;

  // Runs the routine's first step at once; returns its id (still valid to query
  // after the routine has ended: isRunning() is then false).
  RoutineId start(Routine routine);
  // Ends the routine; safe from inside the routine itself (it ends at its next wait).
  void stop(RoutineId id);
  void stopAll();
  bool isRunning(RoutineId id) const;
  std::size_t count() const;

  // Resumes every routine whose wait is over; called once per frame by the engine.
  void tick();

 private:
  struct Entry {
    RoutineId id;
    detail::RoutineHandle handle;
    bool cancelled = false;
  };
  bool due(const detail::RoutinePromise& p) const;
  void resume(Entry& e);
  void collect();

  const Clock* clock_;
  Log* log_;
  std::vector<Entry> entries_;
  RoutineId nextId_ = 1;
  int depth_ = 0;  // > 0 while a routine of this manager is executing
};

}  // namespace horror
