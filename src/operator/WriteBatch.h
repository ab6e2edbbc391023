// A list of set operations issued one after the other without waiting, whose
// outcomes are tallied as they come back (on the database's worker thread). The
// issuer polls done() from the main thread; failures() and firstError() are valid
// once done() answers true. When a log is given, the last outcome to arrive writes
// one line if any write failed, so no failure goes unreported even when nobody polls.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "operator/CourseWrites.h"
#include "platform/services/Database.h"
#include "platform/services/Log.h"

namespace horror {

class WriteBatch {
 public:
  // Issues every write of `list` below `root`, in order, in this call.
  // `what` names the batch in the log line ("course write", "sample course").
  static std::shared_ptr<WriteBatch> issue(const DatabaseReference& root, const WriteList& list,
                                           std::shared_ptr<Log> log, std::string what);

  std::size_t size() const { return size_; }
  bool done() const { return remaining_.load(std::memory_order_acquire) == 0; }
  std::size_t failures() const { return failures_.load(std::memory_order_acquire); }
  std::string firstError() const;

 private:
  void finish(const DbWrite& w);

  std::size_t size_ = 0;
  std::atomic<std::size_t> remaining_{0};
  std::atomic<std::size_t> failures_{0};
  mutable std::mutex mutex_;
  std::string firstError_;
  std::shared_ptr<Log> log_;
  std::string what_;
};

}  // namespace horror
