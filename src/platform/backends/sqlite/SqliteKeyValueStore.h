// The persistent local key-value store: an in-memory map in front of one SQLite file.
//
// Reads and writes touch only the map. Writing an unchanged value costs one hash
// look-up (no allocation); a changed key is marked dirty and reaches the file at the
// next flush, all dirty keys in one transaction. The engine calls tick() every frame
// (flushing at most once per flush interval), and flush() at every scene load, on
// suspend and at exit; the destructor flushes too. deleteAll() reaches the disk at once.
//
// Durability: WAL journal with synchronous=FULL. Every flush is one transaction, so
// the file always holds the state of some flush, never a mix; FULL syncs the WAL at
// each commit, so a power cut or a flat battery (common for a phone played outdoors)
// loses no committed flush, just as a killed app does. NORMAL would lose every commit
// since the last checkpoint on power loss. The cost is one fsync per flush, and a
// flush runs only when something changed, at most once per interval.
//
// Failures: when the file cannot be opened (its folder cannot be made, the path is
// taken by something else, the file is read-only or from a newer format) or a flush
// fails (disk full, I/O error), the store keeps working in memory, writes one log line,
// keeps the changes dirty and retries at every later flush (tick() retries once per
// interval); when a retry succeeds it logs one line again and everything pending is
// written. A file that is not a database is left untouched (never overwritten).
//
// Schema (format version 1, kept in PRAGMA user_version; also in docs/formats.md):
//
//   CREATE TABLE kv (
//     key   TEXT PRIMARY KEY NOT NULL,  -- any bytes, as given to set*()
//     value BLOB NOT NULL               -- declared BLOB so that SQLite never converts it:
//                                       -- an INTEGER (32-bit) or a TEXT value
//   ) WITHOUT ROWID;
//
// The storage class of `value` is the type of the key. Keys and values only ever
// travel as bound parameters.
//
// Not thread-safe: used from the main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/services/KeyValueStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace horror {

class Log;

class SqliteKeyValueStore final : public KeyValueStore {
 public:
  using LogSink = std::function<void(std::string_view)>;

  // `path`: the database file; its parent folders are made when missing.
  // `log`: receives one line per failure and per recovery; empty writes to stderr.
  // `flush_interval`: the shortest time between two flushes started by tick().
  // `vfs`: the SQLite VFS to open the file with; empty is the platform's default
  // (tests pass a VFS that fails writes on demand).
  explicit SqliteKeyValueStore(std::filesystem::path path, LogSink log = {},
                               std::chrono::milliseconds flush_interval = std::chrono::milliseconds(250),
                               std::string vfs = {});
  // The same with the engine's log as the sink (the log must outlive the store).
  SqliteKeyValueStore(std::filesystem::path path, Log& log,
                      std::chrono::milliseconds flush_interval = std::chrono::milliseconds(250));
  ~SqliteKeyValueStore() override;
  SqliteKeyValueStore(const SqliteKeyValueStore&) = delete;
  SqliteKeyValueStore& operator=(const SqliteKeyValueStore&) = delete;

  std::string getString(std::string_view key) const override;
  void setString(std::string_view key, std::string_view value) override;
  std::int32_t getInt(std::string_view key) const override;
  void setInt(std::string_view key, std::int32_t value) override;
  // Empties the map and the file in one synced transaction; if the file cannot be
  // written now, the deletion stays pending and runs first at the next flush.
  void deleteAll() override;
  void flush() override;
  // `now`: wall time in seconds, from any fixed origin. Flushes when changes are
  // pending and at least the flush interval has passed since the last tick() flush.
  void tick(double now) override;

  // Whether every change made so far is in the file (false while a write fails).
  bool saved() const { return dirty_.empty() && !pendingDeleteAll_ && db_ != nullptr; }
  // Whether the file is open (false after an open failure, until a retry succeeds).
  bool isOpen() const { return db_ != nullptr; }

 private:
  struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };
  struct Entry {
    std::variant<std::string, std::int32_t> value;
    bool dirty = false;
  };
  using Map = std::unordered_map<std::string, Entry, StringHash, std::equal_to<>>;

  void markDirty(Map::value_type& node);
  bool open();
  void close();
  bool load();
  bool write();
  bool exec(const char* sql);
  void fail(std::string_view what);
  void recovered();

  std::filesystem::path path_;
  LogSink log_;
  double interval_;  // seconds
  std::string vfs_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  Map values_;
  // Nodes of values_ (stable across rehashing) changed since the last successful flush.
  std::vector<Map::value_type*> dirty_;
  bool pendingDeleteAll_ = false;
  bool failing_ = false;  // a failure was logged and no flush has succeeded since
  double nextTickFlush_ = -1e300;
};

}  // namespace horror
