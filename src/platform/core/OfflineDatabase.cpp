/*
 * Puts a write queue and kept read answers between callers and a database backend, so that work
 * goes on while the database is unreachable. A write is queued, saved in the key-value store and
 * sent in order, one in flight at a time. Backend callbacks leave their results in a mutex-guarded
 * shared block, and pump, which has to be called repeatedly, applies them to the queue and the
 * store. Reads go straight to the backend, with the kept copy as the fallback. Without a live
 * store from attach, writes pass through unqueued and no read is kept.
 */
#include "platform/core/OfflineDatabase.h"

#include <algorithm>

namespace horror {

OfflineDatabase::OfflineDatabase(std::shared_ptr<DatabaseBackend> inner, KeepRead keep)
    : inner_(std::move(inner)), keep_(std::move(keep)) {}

std::string OfflineDatabase::readKey(const std::vector<std::string>& path) {
  std::string key = kReadPrefix;
  for (std::size_t i = 0; i < path.size(); ++i) key += (i ? "/" : "") + path[i];
  return key;
}

void OfflineDatabase::attach(std::weak_ptr<KeyValueStore> store, std::shared_ptr<Log> log) {
  store_ = std::move(store);
  log_ = std::move(log);
  auto s = store_.lock();
  if (!s) return;
  // With no keep policy, copies left by an earlier run would never be refreshed, so even the
  // database-wide ones go.
  if (!keep_) dropKept(*s, true);
  if (!queue_.empty()) {  // a restart: the queue in memory is the newest
    save();
    return;
  }
  const std::string text = s->getString(kQueueKey);
  if (text.empty()) return;
  // Parsing without exceptions gives a discarded value for bad text, which then fails the array
  // test.
  json kept = json::parse(text, nullptr, false);
  if (!kept.is_array()) {
    if (log_) log_->warn("network queue: the kept writes do not parse; dropped");
    s->setString(kQueueKey, "");
    return;
  }
  for (const json& entry : kept) {
    if (!entry.is_object() || !entry.contains("p") || !entry["p"].is_array()) continue;
    Queued q;
    for (const json& k : entry["p"])
      if (k.is_string()) q.path.push_back(k.get<std::string>());
    q.value = entry.value("v", json());
    q.id = entry.value("id", 0);
    q.waited = entry.value("w", false);
    q.secret = entry.value("s", std::string());
    // A restored write has no done callback, since closures cannot be saved; its outcome reaches
    // the log alone.
    queue_.push_back(std::move(q));
  }
  if (log_ && !queue_.empty())
    log_->write("network queue: " + std::to_string(queue_.size()) + " writes kept from before, sent when the database answers");
}

void OfflineDatabase::save() {
  auto s = store_.lock();
  if (!s) return;
  if (queue_.empty()) {
    s->setString(kQueueKey, "");
    return;
  }
  json out = json::array();
  // The write in flight is still in queue_ and so is saved too: if the program stops before the
  // answer is handled, it is sent again after the restart.
  for (const Queued& q : queue_) {
    out.push_back({{"p", q.path}, {"v", q.value}, {"id", q.id}, {"w", q.waited}});
    if (!q.secret.empty()) out.back()["s"] = q.secret;
  }
  s->setString(kQueueKey, out.dump());
}

void OfflineDatabase::storeWiped() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->toKeep.clear();  // answers of the run just reset
  }
  auto s = store_.lock();
  if (!s) return;
  // Puts the counter back so that ids do not start over in the emptied store.
  if (lastId_ > 0) s->setInt(kLastIdKey, lastId_);
  save();
}

// The kept copies are listed (key -> true for a database-wide one), since the store
// cannot list its keys.
void OfflineDatabase::dropKept(KeyValueStore& s, bool databaseWideToo) {
  json list = json::parse(s.getString(kReadListKey), nullptr, false);
  json left = json::object();
  if (list.is_object())
    for (const auto& [key, wide] : list.items()) {
      // With {"a": true, "b": false} and databaseWideToo false, b is blanked and a stays listed.
      if (wide == true && !databaseWideToo) left[key] = true;
      else s.setString(key, "");
    }
  s.setString(kReadListKey, left.empty() ? std::string() : left.dump());
  s.setString(kReadCourseKey, "");
}

void OfflineDatabase::keep(KeyValueStore& s, const std::vector<std::string>& path, const Kept& kept) {
  // A value that opens another course first clears the copies of the previous one. This has to
  // come before the new copy is stored, or that copy could be blanked with them.
  if (kept.scope == Kept::Scope::OpensCourse && s.getString(kReadCourseKey) != kept.course) {
    dropKept(s, false);
    s.setString(kReadCourseKey, kept.course);
  }
  const std::string key = readKey(path);
  s.setString(key, kept.value.dump());
  json list = json::parse(s.getString(kReadListKey), nullptr, false);
  if (!list.is_object()) list = json::object();
  list[key] = kept.scope == Kept::Scope::Database;
  s.setString(kReadListKey, list.dump());
}

void OfflineDatabase::Shared::noteAnswer(bool answered) {
  // A refusal counts as an answer too. anyAnswer stays set through later failures until pump takes
  // it.
  online.store(answered, std::memory_order_release);
  if (!answered) return;
  std::lock_guard lock(mutex);
  anyAnswer = true;
}

void OfflineDatabase::read(const std::vector<std::string>& path, std::function<void(const DbRead&)> done) {
  auto s = store_.lock();
  const bool keeping = s && keep_;
  // Fetched before the request, so the callback needs neither the store nor this object, which may
  // be gone by then.
  std::string kept = keeping ? s->getString(readKey(path)) : std::string();
  KeepRead policy = keeping ? keep_ : KeepRead();
  inner_->read(path, [policy, path, kept = std::move(kept), shared = shared_, done = std::move(done)](const DbRead& r) {
    shared->noteAnswer(!r.unreachable);
    if (r.ok && policy)
      if (auto part = policy(path, r.snapshot.value())) {
        std::lock_guard lock(shared->mutex);
        shared->toKeep.emplace_back(path, std::move(*part));
      }
    // A refused read is passed on as it is; the kept copy stands in just for an unreachable
    // database.
    if (r.unreachable && !kept.empty()) {
      json value = json::parse(kept, nullptr, false);
      if (!value.is_discarded()) {
        DbRead copy;
        copy.ok = true;
        copy.snapshot = DataSnapshot(path.empty() ? std::string() : path.back(), std::move(value));
        if (done) done(copy);
        return;
      }
    }
    if (done) done(r);
  });
}

void OfflineDatabase::write(const std::vector<std::string>& path, json value, std::function<void(const DbWrite&)> done) {
  writeAs(path, std::move(value), {}, std::move(done));
}

void OfflineDatabase::writeAs(const std::vector<std::string>& path, json value, const std::string& secret,
                              std::function<void(const DbWrite&)> done) {
  auto s = store_.lock();
  if (!s) {
    inner_->writeAs(path, std::move(value), secret, std::move(done));
    return;
  }
  Queued q;
  q.path = path;
  q.value = std::move(value);
  q.secret = secret;
  q.done = std::move(done);
  // With lastId_ 7 and a stored 0, the next id is 8.
  lastId_ = q.id = std::max(lastId_, s->getInt(kLastIdKey)) + 1;  // the memory's, should a new game wipe the store
  s->setInt(kLastIdKey, q.id);
  if (!online()) markWaiting(q);
  queue_.push_back(std::move(q));
  // Saved before sending, so a stop during the request does not lose the write.
  save();
  if (!inFlight_ && now_ >= retryAt_) sendHead();
}

void OfflineDatabase::markWaiting(Queued& q) {
  if (q.waited) return;
  q.waited = true;
  std::string where;
  for (const std::string& k : q.path) where += (where.empty() ? "" : "/") + k;
  if (log_) log_->write("network queue: write #" + std::to_string(q.id) + " to " + where + " kept until the database answers");
}

void OfflineDatabase::sendHead() {
  if (queue_.empty() || inFlight_) return;
  inFlight_ = true;
  const Queued& head = queue_.front();
  // One result slot is enough because inFlight_ bars a second send until pump has handled this
  // answer.
  inner_->writeAs(head.path, head.value, head.secret, [shared = shared_](const DbWrite& w) {
    shared->noteAnswer(!w.unreachable);
    std::lock_guard lock(shared->mutex);
    shared->headAnswered = true;
    shared->headResult = w;
  });
}

void OfflineDatabase::pump(double now) {
  now_ = now;
  auto s = store_.lock();
  std::vector<std::pair<std::vector<std::string>, Kept>> toKeep;
  bool headAnswered = false, anyAnswer = false;
  DbWrite head;
  {
    // Results are taken out under the lock and handled after it is released, as the callbacks
    // below may start requests whose answers need the same lock.
    std::lock_guard lock(shared_->mutex);
    toKeep.swap(shared_->toKeep);
    std::swap(headAnswered, shared_->headAnswered);
    std::swap(anyAnswer, shared_->anyAnswer);
    head = shared_->headResult;
  }
  if (s)
    for (const auto& [path, kept] : toKeep) {
      keep(*s, path, kept);
      if (onKept) onKept(path, kept.value);
    }

  bool headUnreachable = false, headLater = false;
  if (headAnswered) {
    inFlight_ = false;
    if (head.unreachable) {
      headUnreachable = true;
      // At now 10 with a delay of 2, the next try is due at 12 and the delay after that is 4,
      // capped at kLastRetry.
      retryAt_ = now + retryDelay_;
      retryDelay_ = std::min(retryDelay_ * 2, kLastRetry);
      if (log_ && !unreachableLogged_)
        log_->write("network queue: the database does not answer; " + std::to_string(queue_.size()) +
                    " writes kept, sent when it answers" + (head.error.empty() ? "" : " (" + head.error + ")"));
      unreachableLogged_ = true;
      for (Queued& q : queue_) markWaiting(q);
      save();
    } else if (!head.ok && head.retryAfter > 0) {
      // Refused for now (too many writes at once): the head goes again after the wait.
      headLater = true;
      // The head stays queued and retryDelay_ is unchanged, since the database did answer.
      retryAt_ = now + head.retryAfter;
    } else {
      // Removed before its callback runs: done may call write, which can send the front of the
      // queue at once and would otherwise repeat this entry.
      Queued done = std::move(queue_.front());
      queue_.pop_front();
      save();
      retryDelay_ = kFirstRetry;
      retryAt_ = 0;
      if (unreachableLogged_ && log_) log_->write("network queue: the database answers again");
      unreachableLogged_ = false;
      if (!head.ok && log_) log_->warn("network queue: write #" + std::to_string(done.id) + " was refused and dropped: " + head.error);
      else if (done.waited && log_) log_->write("network queue: write #" + std::to_string(done.id) + " taken");
      if (done.done) done.done(head);
    }
  }
  // Something answered again: the head need not wait out its delay.
  if (anyAnswer && !headUnreachable && !headLater && retryAt_ > now) {
    // The head's own refusal also raises anyAnswer, hence the headLater test, which keeps the wait
    // just set from being cancelled in this same pump.
    retryAt_ = now;
    retryDelay_ = kFirstRetry;
  }
  // The store emptied under us (a new game deletes every key): the writes still wait.
  if (s && !queue_.empty() && now - checkedAt_ >= 1) {
    checkedAt_ = now;
    // A waiting queue is never saved as empty text, so empty text here means the store was wiped.
    if (s->getString(kQueueKey).empty()) save();
  }
  // Comes last to use the retry time settled above and to pick up writes queued by the callbacks.
  if (!inFlight_ && !queue_.empty() && now >= retryAt_) sendHead();
}

}  // namespace horror
