/*
 * Issues a list of writes and counts their outcomes in one shared object. Each callback ends in
 * finish(), which records a failure first and only then lowers the remaining count; the call that
 * brings it to zero logs the summary. An empty list is done at once and logs nothing.
 */
#include "operator/WriteBatch.h"

namespace horror {

std::shared_ptr<WriteBatch> WriteBatch::issue(const DatabaseReference& root, const WriteList& list,
                                              std::shared_ptr<Log> log, std::string what) {
  auto batch = std::make_shared<WriteBatch>();
  batch->size_ = list.size();
  // Set before the first write goes out, since an outcome may arrive while the loop is still
  // issuing.
  batch->remaining_.store(list.size(), std::memory_order_release);
  batch->log_ = std::move(log);
  batch->what_ = std::move(what);
  for (const auto& w : list) {
    DatabaseReference ref = root;
    for (const auto& key : w.path) ref = ref.child(key);
    // Each callback holds a share of the batch, so it outlives an issuer that drops its pointer.
    ref.set(w.value, [batch](const DbWrite& r) { batch->finish(r); });
  }
  return batch;
}

void WriteBatch::finish(const DbWrite& w) {
  if (!w.ok) {
    {
      std::lock_guard lock(mutex_);
      // Keeps the first error only; the substitute text keeps an empty string meaning "no error
      // yet".
      if (firstError_.empty()) firstError_ = w.error.empty() ? "write refused" : w.error;
    }
    failures_.fetch_add(1, std::memory_order_acq_rel);
  }
  // The last outcome publishes the tally (release) and reports it.
  if (remaining_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    const std::size_t failed = failures_.load(std::memory_order_acquire);
    if (failed > 0 && log_)
      log_->write(what_ + " failed: " + std::to_string(failed) + " of " + std::to_string(size_) + " writes failed (" +
                  firstError() + ")");
  }
}

std::string WriteBatch::firstError() const {
  std::lock_guard lock(mutex_);
  return firstError_;
}

}  // namespace horror
