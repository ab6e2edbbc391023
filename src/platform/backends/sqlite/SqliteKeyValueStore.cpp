/*
 * Serves reads and writes from values_ and carries changes to SQLite later. The setters queue
 * changed nodes in dirty_, and flush() reopens the file if needed and has write() turn
 * pendingDeleteAll_ and dirty_ into one transaction. Both are cleared only after a commit, so a
 * failed flush loses nothing that is still in memory. open() merges the file's rows beneath
 * whatever the map already holds, and failing_ limits the log to one line per outage and one per
 * recovery.
 */
#include "platform/backends/sqlite/SqliteKeyValueStore.h"

#include <sqlite3.h>

#include <cstdio>
#include <limits>
#include <system_error>
#include <utility>

#include "platform/services/Log.h"

namespace horror {

namespace {

constexpr int kFormatVersion = 1;

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS kv ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " value BLOB NOT NULL"
    ") WITHOUT ROWID";

void logToStderr(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
}

}  // namespace

// With nextTickFlush_ at minus infinity, the first tick() that finds changes flushes at once,
// whatever origin its clock counts from.
SqliteKeyValueStore::SqliteKeyValueStore(std::filesystem::path path, LogSink log,
                                         std::chrono::milliseconds flush_interval, std::string vfs)
    : path_(std::move(path)),
      log_(log ? std::move(log) : LogSink(logToStderr)),
      interval_(std::chrono::duration<double>(flush_interval).count()),
      vfs_(std::move(vfs)),
      nextTickFlush_(-std::numeric_limits<double>::infinity()) {
  // The open failure is logged by open(); the store then runs from memory and
  // retries at the next flush that has something to write.
  open();
}

SqliteKeyValueStore::SqliteKeyValueStore(std::filesystem::path path, Log& log,
                                         std::chrono::milliseconds flush_interval)
    : SqliteKeyValueStore(std::move(path), [&log](std::string_view line) { log.write(line); }, flush_interval) {}

SqliteKeyValueStore::~SqliteKeyValueStore() {
  // Must come before close(), which drops the connection and the statement that write() needs.
  flush();
  close();
}

std::string SqliteKeyValueStore::getString(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return {};
  if (auto* s = std::get_if<std::string>(&it->second.value)) return *s;
  return {};
}

std::int32_t SqliteKeyValueStore::getInt(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return 0;
  if (auto* i = std::get_if<std::int32_t>(&it->second.value)) return *i;
  return 0;
}

void SqliteKeyValueStore::setString(std::string_view key, std::string_view value) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    // The entry starts out clean; markDirty() would otherwise take it as already queued and it
    // would never be written.
    auto [node, inserted] = values_.emplace(std::string(key), Entry{std::string(value), false});
    markDirty(*node);
    return;
  }
  auto& current = it->second.value;
  if (auto* s = std::get_if<std::string>(&current)) {
    if (*s == value) return;
    s->assign(value);  // reuses the buffer
  } else {
    // The key held an integer until now; its type changes with the value.
    current.emplace<std::string>(value);
  }
  markDirty(*it);
}

void SqliteKeyValueStore::setInt(std::string_view key, std::int32_t value) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    auto [node, inserted] = values_.emplace(std::string(key), Entry{value, false});
    markDirty(*node);
    return;
  }
  auto& current = it->second.value;
  if (auto* i = std::get_if<std::int32_t>(&current)) {
    if (*i == value) return;
    *i = value;
  } else {
    current = value;
  }
  markDirty(*it);
}

void SqliteKeyValueStore::markDirty(Map::value_type& node) {
  // The flag keeps each node in dirty_ at most once: a key set five times between flushes costs
  // one upsert, with the latest value.
  if (node.second.dirty) return;
  node.second.dirty = true;
  dirty_.push_back(&node);
}

void SqliteKeyValueStore::deleteAll() {
  values_.clear();
  // These pointers dangle once the map is cleared, so they must be gone before flush() walks the
  // list.
  dirty_.clear();
  pendingDeleteAll_ = true;
  flush();
}

void SqliteKeyValueStore::tick(double now) {
  if (dirty_.empty() && !pendingDeleteAll_) return;
  if (now < nextTickFlush_) return;
  // Moved forward before the outcome is known, so a failing flush also waits a full interval: at
  // now = 10 with 250 ms, the next attempt comes no earlier than 10.25.
  nextTickFlush_ = now + interval_;
  flush();
}

void SqliteKeyValueStore::flush() {
  if (dirty_.empty() && !pendingDeleteAll_) return;
  if (!db_ && !open()) return;
  // Reopening the file is not enough to report recovery; a transaction must also have been
  // committed.
  if (write() && failing_) recovered();
}

bool SqliteKeyValueStore::write() {
  // IMMEDIATE takes the write lock up front, so a file locked by another process fails here and
  // not halfway through the upserts.
  bool ok = exec("BEGIN IMMEDIATE");
  // The deletion runs ahead of the upserts, so keys set after deleteAll() survive it.
  if (ok) ok = pendingDeleteAll_ ? exec("DELETE FROM kv") : true;
  for (std::size_t i = 0; ok && i < dirty_.size(); ++i) {
    const auto& [key, entry] = *dirty_[i];
    // SQLITE_STATIC: the map's strings outlive the statement step.
    sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (auto* s = std::get_if<std::string>(&entry.value)) {
      sqlite3_bind_text(upsert_, 2, s->data(), static_cast<int>(s->size()), SQLITE_STATIC);
    } else {
      sqlite3_bind_int(upsert_, 2, std::get<std::int32_t>(entry.value));
    }
    ok = sqlite3_step(upsert_) == SQLITE_DONE;
    // A stepped statement has to be reset before it can be bound again for the next key.
    sqlite3_reset(upsert_);
  }
  // Drops the pointers into the map's strings, which may change or be freed before the next flush.
  sqlite3_clear_bindings(upsert_);
  if (ok) ok = exec("COMMIT");
  if (!ok) {
    // Keep the error message of the failing step: ROLLBACK would replace it.
    std::string error = sqlite3_errmsg(db_);
    // SQLite rolls back by itself on some errors, such as a full disk; autocommit is then on again
    // and there is no transaction left to end.
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    fail(error);
    return false;
  }
  // Reached only after COMMIT; on failure the flags, the list and the pending deletion stay as
  // they are for the retry.
  for (auto* node : dirty_) node->second.dirty = false;
  dirty_.clear();
  pendingDeleteAll_ = false;
  return true;
}

bool SqliteKeyValueStore::exec(const char* sql) {
  return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool SqliteKeyValueStore::open() {
  std::error_code ec;
  if (path_.has_parent_path()) std::filesystem::create_directories(path_.parent_path(), ec);
  if (ec) {
    fail("cannot make its folder: " + ec.message());
    return false;
  }
  int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                           vfs_.empty() ? nullptr : vfs_.c_str());
  if (rc != SQLITE_OK) {
    // A failed open usually still yields a handle, which carries the message and has to be closed.
    fail(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
    close();
    return false;
  }
  sqlite3_extended_result_codes(db_, 1);
  // A bounded wait instead of an immediate "database is locked" should another
  // process (a backup tool) hold the file briefly.
  sqlite3_busy_timeout(db_, 1000);

  // -1 stands for "could not be read", as a new database reports 0. SQLite reads the file lazily,
  // so this query is also where a file that is not a database shows itself.
  int version = -1;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW) {
    version = sqlite3_column_int(stmt, 0);
  }
  sqlite3_finalize(stmt);
  if (version < 0) {
    fail(sqlite3_errmsg(db_));
    close();
    return false;
  }
  if (version > kFormatVersion) {
    // Written by a newer build: never overwrite what this one cannot read.
    fail("written in format " + std::to_string(version) + ", this build reads " + std::to_string(kFormatVersion));
    close();
    return false;
  }
  // SQLite falls back to a read-only connection when the file's permissions do not allow writing,
  // so a successful open does not prove that it can be written.
  if (sqlite3_db_readonly(db_, "main") == 1) {
    // Still read what is there, so that a resumed run comes back.
    if (version == kFormatVersion && !pendingDeleteAll_) load();
    fail("the file is read-only");
    close();
    return false;
  }
  // The order matters: preparing the upsert fails unless the table already exists.
  bool ok = exec("PRAGMA journal_mode=WAL") && exec("PRAGMA synchronous=FULL") && exec(kSchema) &&
            exec(("PRAGMA user_version=" + std::to_string(kFormatVersion)).c_str()) &&
            sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO kv(key, value) VALUES(?1, ?2)", -1, &upsert_, nullptr) ==
                SQLITE_OK;
  // With a deletion pending, the rows on disk are already gone as far as callers know; loading
  // them would bring them back.
  if (ok && !pendingDeleteAll_) ok = load();
  if (!ok) {
    fail(sqlite3_errmsg(db_));
    close();
    return false;
  }
  return true;
}

bool SqliteKeyValueStore::load() {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT key, value FROM kv", -1, &stmt, nullptr) != SQLITE_OK) return false;
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    // Taking the length from sqlite3_column_bytes() keeps keys with embedded zero bytes whole.
    std::string key(k ? k : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
    Entry entry;
    switch (sqlite3_column_type(stmt, 1)) {
      case SQLITE_INTEGER: {
        auto v = sqlite3_column_int64(stmt, 1);
        // Only this store writes the file; a value out of range is not ours to guess.
        if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) continue;
        entry.value = static_cast<std::int32_t>(v);
        break;
      }
      case SQLITE_TEXT: {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        entry.value = std::string(t ? t : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, 1)));
        break;
      }
      default:
        continue;
    }
    // Values set while the file could not be opened are newer than the file's.
    values_.try_emplace(std::move(key), std::move(entry));
  }
  sqlite3_finalize(stmt);
  // The loop also ends on an error; only SQLITE_DONE means that every row was read.
  return rc == SQLITE_DONE;
}

void SqliteKeyValueStore::close() {
  // Both SQLite calls accept null, so this also cleans up after an open() that stopped partway.
  sqlite3_finalize(upsert_);
  upsert_ = nullptr;
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

void SqliteKeyValueStore::fail(std::string_view what) {
  if (failing_) return;
  failing_ = true;
  std::string line = "local store: cannot save to '" + path_.string() + "' (";
  line += what;
  line += "); keeping changes in memory and retrying";
  log_(line);
}

void SqliteKeyValueStore::recovered() {
  failing_ = false;
  log_("local store: saving to '" + path_.string() + "' again");
}

}  // namespace horror
