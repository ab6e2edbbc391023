#include "platform/core/Routine.h"

#include <algorithm>

#include "platform/services/Clock.h"
#include "platform/services/Log.h"

namespace horror {

namespace {
// Waits of whole seconds compare with a small tolerance so that a wait of exactly
// k virtual frames resumes on frame k and not on frame k + 1 because of rounding.
constexpr double kTimeEpsilon = 1e-7;
}  // namespace

RoutineManager::~RoutineManager() {
  for (auto& e : entries_)
    if (e.handle) e.handle.destroy();
}

RoutineId RoutineManager::start(Routine routine) {
  auto handle = routine.release();
  RoutineId id = nextId_++;
  if (!handle) return id;
  handle.promise().clock = clock_;
  entries_.push_back(Entry{id, handle});
  resume(entries_.back());
  if (depth_ == 0) collect();
  return id;
}

void RoutineManager::stop(RoutineId id) {
  for (auto& e : entries_)
    if (e.id == id) e.cancelled = true;
  if (depth_ == 0) collect();
}

void RoutineManager::stopAll() {
  for (auto& e : entries_) e.cancelled = true;
  if (depth_ == 0) collect();
}

bool RoutineManager::isRunning(RoutineId id) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const Entry& e) { return e.id == id && !e.cancelled && e.handle && !e.handle.done(); });
}

std::size_t RoutineManager::count() const {
  return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) {
    return !e.cancelled && e.handle && !e.handle.done();
  }));
}

bool RoutineManager::due(const detail::RoutinePromise& p) const {
  if (clock_->frameCount() <= p.suspendFrame) return false;  // never in the frame it suspended
  switch (p.wait.kind) {
    case WaitCondition::Kind::Frames:
      return clock_->frameCount() - p.suspendFrame >= p.wait.frames;
    case WaitCondition::Kind::Seconds:
      return clock_->time() + kTimeEpsilon >= p.suspendTime + p.wait.seconds;
    case WaitCondition::Kind::Until:
      return !p.wait.predicate || p.wait.predicate();
    case WaitCondition::Kind::Completion:
      return !p.wait.completion || p.wait.completion->ready();
  }
  return true;
}

void RoutineManager::resume(Entry& e) {
  // Copy the handle: resuming may start routines, which can reallocate entries_.
  auto handle = e.handle;
  ++depth_;
  handle.resume();
  --depth_;
  auto& p = handle.promise();
  p.suspendFrame = clock_->frameCount();
  p.suspendTime = clock_->time();
  if (p.error) {
    try {
      std::rethrow_exception(p.error);
    } catch (const std::exception& ex) {
      log_->write(std::string("routine ended by an error: ") + ex.what());
    } catch (...) {
      log_->write("routine ended by an error");
    }
    p.error = nullptr;
    for (auto& x : entries_)
      if (x.handle == handle) x.cancelled = true;
  }
}

void RoutineManager::tick() {
  // Routines started during this pass are appended and already ran their first step.
  std::size_t n = entries_.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (entries_[i].cancelled || !entries_[i].handle || entries_[i].handle.done()) continue;
    if (!due(entries_[i].handle.promise())) continue;
    resume(entries_[i]);
  }
  collect();
}

void RoutineManager::collect() {
  auto dead = [](const Entry& e) { return e.cancelled || !e.handle || e.handle.done(); };
  if (std::none_of(entries_.begin(), entries_.end(), dead)) return;
  // Destroying a frame runs its locals' destructors, which may stop other routines:
  // take the dead entries out first.
  std::vector<Entry> doomed;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (dead(*it)) {
      doomed.push_back(*it);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& e : doomed)
    if (e.handle) e.handle.destroy();
}

}  // namespace horror
