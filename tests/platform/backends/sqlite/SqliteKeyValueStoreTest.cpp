/*
 * Checks a key-value store kept in a SQLite file: what its getters return, when changes reach the
 * disk, what happens when the disk fails, and what survives a killed process. The store is driven
 * through its public calls while a second, independent connection reads the file, so that memory
 * and disk can be told apart. Time is passed in through tick, which makes the pacing tests exact
 * without sleeping. Failures are injected by a SQLite file layer with a global switch, and crashes
 * come from a writer that reports each committed step before it is killed.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/KilledWriter.h"
#include "platform/backends/sqlite/SqliteKeyValueStore.h"

namespace horror {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A new empty folder for one test, removed with its contents at the end. Declare it before any
// store inside it, so that the store closes its file first.
class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the X's in place, so the string must be writable and holds the real name
    // afterwards.
    std::string pattern = (fs::temp_directory_path() / "horror-kv-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A second connection to the file, to see what really reached the disk. Read-write,
// never creating: after a crash the first connection must be able to recover the WAL.
class RawDb {
 public:
  explicit RawDb(const fs::path& path) {
    // SQLite normally hands out a handle even when opening fails. The message is read from it, and
    // the destructor still has to close it.
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << "cannot open " << path << ": " << sqlite3_errmsg(db_);
    }
  }
  ~RawDb() { sqlite3_close(db_); }

  // The single text result of `sql`, "" when there is no row.
  std::string query(const char* sql, std::string_view bind = {}) const {
    sqlite3_stmt* stmt = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK)
      return "error: " + std::string(sqlite3_errmsg(db_));
    if (!bind.empty()) sqlite3_bind_text(stmt, 1, bind.data(), static_cast<int>(bind.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0)) {
      // Integers come back converted to text, so tests compare with "1" and not 1. The text ends
      // at its first NUL.
      out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    }
    sqlite3_finalize(stmt);
    return out;
  }
  std::string value(std::string_view key) const { return query("SELECT value FROM kv WHERE key = ?1", key); }
  std::string rows() const { return query("SELECT count(*) FROM kv"); }

 private:
  sqlite3* db_ = nullptr;
};

// Collects the store's log lines. The sink points back at this object, so it must outlive the
// store, whose destructor may still log.
struct LogCapture {
  std::vector<std::string> lines;
  SqliteKeyValueStore::LogSink sink() {
    return [this](std::string_view line) { lines.emplace_back(line); };
  }
};

// ---- semantics, checked before and after reopening the file --------------------

struct SemanticsCase {
  const char* name;
  // Applied to a store that starts empty.
  std::function<void(KeyValueStore&)> act;
  std::string key;
  std::string text;     // expected getString(key)
  std::int32_t number;  // expected getInt(key)
};

// The explicit length of 26 counts the NUL and the "tail" after it; without it the string would
// end after 21 characters. It catches both a value pasted into SQL and one cut at a NUL.
const std::string kNasty = std::string("a'; DROP TABLE kv; --\0tail", 26);

// A key holds one value of one type, the last one set. Asking for the other type gives "" or 0
// without converting, so the text "5" reads as the number 0.
const SemanticsCase kSemantics[] = {
    {"missing key", [](KeyValueStore&) {}, "none", "", 0},
    {"text", [](KeyValueStore& s) { s.setString("t", "값 1"); }, "t", "값 1", 0},
    {"integer", [](KeyValueStore& s) { s.setInt("i", -7); }, "i", "", -7},
    {"text replaced by integer",
     [](KeyValueStore& s) {
       s.setString("k", "12");
       s.setInt("k", 5);
     },
     "k", "", 5},
    {"integer replaced by text",
     [](KeyValueStore& s) {
       s.setInt("k", 5);
       s.setString("k", "5");
     },
     "k", "5", 0},
    {"integer overwritten",
     [](KeyValueStore& s) {
       s.setInt("k", 1);
       s.setInt("k", 2);
     },
     "k", "", 2},
    {"changed and changed back",
     [](KeyValueStore& s) {
       // The flush puts 1 on the disk, then the value goes to 2 and back before the next flush.
       // The end result must be 1, whether or not the store notices that nothing changed.
       s.setInt("k", 1);
       s.flush();
       s.setInt("k", 2);
       s.setInt("k", 1);
     },
     "k", "", 1},
    {"text overwritten by empty",
     [](KeyValueStore& s) {
       s.setString("k", "long value");
       s.setString("k", "");
     },
     "k", "", 0},
    {"integer limits", [](KeyValueStore& s) { s.setInt("k", std::numeric_limits<std::int32_t>::min()); }, "k", "",
     std::numeric_limits<std::int32_t>::min()},
    {"empty key", [](KeyValueStore& s) { s.setInt("", 3); }, "", "", 3},
    {"quotes and NUL in key and value", [](KeyValueStore& s) { s.setString(kNasty, kNasty); }, kNasty, kNasty, 0},
    {"deleteAll removes flushed keys",
     [](KeyValueStore& s) {
       // One key already on the disk and one still only in memory: deleteAll must remove both.
       s.setInt("k", 4);
       s.flush();
       s.setInt("other", 1);
       s.deleteAll();
     },
     "k", "", 0},
    {"set after deleteAll",
     [](KeyValueStore& s) {
       s.setInt("k", 4);
       s.deleteAll();
       s.setString("k", "new");
     },
     "k", "new", 0},
};

// Runs each case on a file of its own and asks the same questions before and after reopening, so a
// value that is right only in memory fails the second time.
TEST(SqliteKeyValueStore, SemanticsSurviveReopening) {
  for (const auto& c : kSemantics) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // Neither folder exists yet; the store has to create them.
    const auto path = dir.path() / "nested" / "folder" / "kv.db";
    {
      SqliteKeyValueStore store(path);
      c.act(store);
      EXPECT_EQ(store.getString(c.key), c.text);
      EXPECT_EQ(store.getInt(c.key), c.number);
    }  // the destructor flushes
    SqliteKeyValueStore reopened(path);
    EXPECT_EQ(reopened.getString(c.key), c.text);
    EXPECT_EQ(reopened.getInt(c.key), c.number);
    // These extra checks pick their cases by the start of the name, so renaming a case would
    // silently drop them.
    if (std::string_view(c.name).starts_with("deleteAll")) {
      EXPECT_EQ(reopened.getInt("other"), 0);
    }
    if (std::string_view(c.name).starts_with("set after")) {
      // The row written before deleteAll must be gone from the file, not merely replaced in
      // memory.
      EXPECT_EQ(RawDb(path).rows(), "1");
    }
  }
}

// ---- flush pacing ----------------------------------------------------------------

TEST(SqliteKeyValueStore, TickFlushesAtMostOncePerInterval) {
  TempDir dir;
  const auto path = dir.path() / "kv.db";
  SqliteKeyValueStore store(path, {}, 250ms);
  // Opened after the store, because this connection never creates the file.
  RawDb disk(path);

  store.setInt("score", 1);
  EXPECT_EQ(disk.value("score"), "") << "written before any flush";
  store.tick(10.0);
  EXPECT_EQ(disk.value("score"), "1") << "the first change waits for no interval";

  store.setInt("score", 2);
  store.tick(10.1);
  // 0.249 seconds after the flush at 10.0, just short of the 250 ms interval.
  store.tick(10.249);
  EXPECT_EQ(disk.value("score"), "1") << "flushed within the interval";
  // Exactly one interval later, which already counts as due. 10.0, 10.25 and 0.25 are exact in
  // binary, so no rounding blurs this edge.
  store.tick(10.25);
  EXPECT_EQ(disk.value("score"), "2");

  store.setInt("score", 3);
  store.setString("stage", "Mission 2");
  // Only 0.05 seconds after the last flush, so both changes stay in memory.
  store.tick(10.3);
  EXPECT_EQ(disk.value("score"), "2");
  store.flush();  // a scene load does not wait for the interval
  EXPECT_EQ(disk.value("score"), "3");
  EXPECT_EQ(disk.value("stage"), "Mission 2");
  EXPECT_TRUE(store.saved());

  store.deleteAll();
  EXPECT_EQ(disk.rows(), "0") << "deleteAll must reach the disk without a flush";
}

// ---- failures ----------------------------------------------------------------------

// A VFS over the default one whose writes fail with "disk full" while `failWrites`
// is set: root ignores file modes, so a read-only file cannot be made in a test.
std::atomic<bool> failWrites{false};
// Set while the faulty VFS is built, before any file can be opened through it.
sqlite3_vfs* realVfs = nullptr;

// SQLite allocates szOsFile bytes per file and sees only the base at the front. The default VFS's
// own file object lies directly behind this struct in the same block, which is why faultyVfsName
// adds both sizes.
struct FaultyFile {
  sqlite3_file base;
  sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};
// Valid because base is the first member, so both have the same address.
FaultyFile* faulty(sqlite3_file* f) { return reinterpret_cast<FaultyFile*>(f); }
const sqlite3_io_methods* realMethods(sqlite3_file* f) { return faulty(f)->real()->pMethods; }

// The entries are positional and must follow the order of sqlite3_io_methods; version 3 announces
// the shared memory and fetch calls at the end. Each one passes the inner file on, never the
// wrapper. Only write, truncate and sync look at the switch, so reading and locking keep working
// on a "full" disk.
const sqlite3_io_methods kFaultyMethods = {
    3,
    [](sqlite3_file* f) { return realMethods(f)->xClose(faulty(f)->real()); },
    [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return realMethods(f)->xRead(faulty(f)->real(), b, n, o); },
    [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
      return failWrites ? SQLITE_FULL : realMethods(f)->xWrite(faulty(f)->real(), b, n, o);
    },
    [](sqlite3_file* f, sqlite3_int64 s) {
      return failWrites ? SQLITE_IOERR_TRUNCATE : realMethods(f)->xTruncate(faulty(f)->real(), s);
    },
    [](sqlite3_file* f, int flags) {
      return failWrites ? SQLITE_IOERR_FSYNC : realMethods(f)->xSync(faulty(f)->real(), flags);
    },
    [](sqlite3_file* f, sqlite3_int64* s) { return realMethods(f)->xFileSize(faulty(f)->real(), s); },
    [](sqlite3_file* f, int l) { return realMethods(f)->xLock(faulty(f)->real(), l); },
    [](sqlite3_file* f, int l) { return realMethods(f)->xUnlock(faulty(f)->real(), l); },
    [](sqlite3_file* f, int* r) { return realMethods(f)->xCheckReservedLock(faulty(f)->real(), r); },
    [](sqlite3_file* f, int op, void* a) { return realMethods(f)->xFileControl(faulty(f)->real(), op, a); },
    [](sqlite3_file* f) { return realMethods(f)->xSectorSize(faulty(f)->real()); },
    [](sqlite3_file* f) { return realMethods(f)->xDeviceCharacteristics(faulty(f)->real()); },
    [](sqlite3_file* f, int p, int s, int e, void volatile** m) {
      return realMethods(f)->xShmMap(faulty(f)->real(), p, s, e, m);
    },
    [](sqlite3_file* f, int o, int n, int fl) { return realMethods(f)->xShmLock(faulty(f)->real(), o, n, fl); },
    [](sqlite3_file* f) { realMethods(f)->xShmBarrier(faulty(f)->real()); },
    [](sqlite3_file* f, int d) { return realMethods(f)->xShmUnmap(faulty(f)->real(), d); },
    [](sqlite3_file* f, sqlite3_int64 o, int n, void** p) {
      return realMethods(f)->xFetch(faulty(f)->real(), o, n, p);
    },
    [](sqlite3_file* f, sqlite3_int64 o, void* p) { return realMethods(f)->xUnfetch(faulty(f)->real(), o, p); },
};

// Registers the faulty VFS on first use and returns its name. SQLite keeps the pointer, so the
// struct is static. The 0 on registering leaves the default VFS in place, and RawDb therefore
// reads the same files without injected failures.
const char* faultyVfsName() {
  static sqlite3_vfs vfs = [] {
    realVfs = sqlite3_vfs_find(nullptr);
    // Starts as a copy, so everything except the name, the file size and opening stays with the
    // default VFS.
    sqlite3_vfs v = *realVfs;
    v.zName = "horror-test-faulty";
    v.szOsFile = static_cast<int>(sizeof(FaultyFile)) + realVfs->szOsFile;
    v.xOpen = [](sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* out) {
      int rc = realVfs->xOpen(realVfs, name, faulty(f)->real(), flags, out);
      // SQLite calls xClose whenever pMethods is set, even after a failed open. Mirroring the
      // inner file's state avoids closing one that was never set up.
      f->pMethods = faulty(f)->real()->pMethods ? &kFaultyMethods : nullptr;
      return rc;
    };
    return v;
  }();
  static const bool registered = sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
  EXPECT_TRUE(registered);
  return vfs.zName;
}

// Takes one store through a full disk twice. Changes must stay readable and pending, the trouble
// is logged once, and the first flush after space returns writes the latest values.
TEST(SqliteKeyValueStore, FailedWritesStayInMemoryLogOnceAndRetry) {
  TempDir dir;
  const auto path = dir.path() / "kv.db";
  LogCapture log;
  {
    SqliteKeyValueStore store(path, log.sink(), 250ms, faultyVfsName());
    store.setInt("kept", 1);
    store.flush();
    ASSERT_TRUE(store.saved());

    failWrites = true;
    store.setInt("life", 2);
    store.setString("code", "abc");
    // This flush fails and writes the one log line; the later attempts must stay silent.
    store.tick(1.0);
    // Changed again while the older value is still unsaved: 3 has to reach the disk, not 2.
    store.setInt("life", 3);
    store.tick(1.1);  // within the interval: no retry, no line
    // 0.3 seconds after the failure, so the interval has passed and the store may try again.
    store.tick(1.3);
    store.flush();
    EXPECT_FALSE(store.saved());
    EXPECT_EQ(store.getInt("life"), 3);
    ASSERT_EQ(log.lines.size(), 1u) << "one line per failure, not per retry";
    EXPECT_NE(log.lines[0].find("cannot save"), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[0].find(path.string()), std::string::npos) << log.lines[0];

    failWrites = false;  // space comes back
    store.flush();
    EXPECT_TRUE(store.saved());
    // The second line comes with the recovery.
    EXPECT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(RawDb(path).value("life"), "3");
    EXPECT_EQ(RawDb(path).value("code"), "abc");

    // A reset while the disk is full still empties the file once it can be written.
    failWrites = true;
    store.deleteAll();
    store.setInt("fresh", 9);
    EXPECT_FALSE(store.saved());
    // The failed reset has left the old row on the disk.
    EXPECT_EQ(RawDb(path).value("kept"), "1");
    // Writes work again just before the scope ends, so the destructor's flush has to carry out
    // both the reset and the new value, in that order.
    failWrites = false;
  }
  SqliteKeyValueStore reopened(path);
  EXPECT_EQ(reopened.getInt("kept"), 0);
  EXPECT_EQ(reopened.getInt("life"), 0);
  EXPECT_EQ(reopened.getInt("fresh"), 9);
  EXPECT_EQ(RawDb(path).query("PRAGMA integrity_check"), "ok");
}

// The folder of the file is taken by a plain file: nothing can be opened until it goes.
TEST(SqliteKeyValueStore, UnopenableFileRunsInMemoryUntilThePathClears) {
  TempDir dir;
  const auto blocker = dir.path() / "save";
  { std::ofstream(blocker) << "not a folder"; }
  // Lies below a plain file, so creating the folder fails until the blocker is removed.
  const auto path = blocker / "kv.db";
  LogCapture log;
  {
    SqliteKeyValueStore store(path, log.sink());
    EXPECT_FALSE(store.isOpen());
    ASSERT_EQ(log.lines.size(), 1u);
    store.setInt("life", 2);
    store.flush();
    store.tick(5.0);
    EXPECT_EQ(store.getInt("life"), 2);
    EXPECT_FALSE(store.saved());
    // Neither the flush nor the tick adds a line to the one logged on construction.
    EXPECT_EQ(log.lines.size(), 1u);

    fs::remove(blocker);
    store.setString("code", "xyz");
    // This has to create the folder, open the file and write both values, including the one set
    // while nothing could be opened.
    store.flush();
    EXPECT_TRUE(store.saved());
    EXPECT_EQ(log.lines.size(), 2u);
  }
  SqliteKeyValueStore reopened(path);
  EXPECT_EQ(reopened.getInt("life"), 2);
  EXPECT_EQ(reopened.getString("code"), "xyz");
}

// A file marked with format version 2 must come through a store's whole life unchanged: its
// version stays and no kv table is added, even though a value was set and the destructor ran.
TEST(SqliteKeyValueStore, FileOfANewerFormatIsNotTouched) {
  TempDir dir;
  const auto path = dir.path() / "kv.db";
  {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE future(x); PRAGMA user_version=2;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  LogCapture log;
  {
    SqliteKeyValueStore store(path, log.sink());
    store.setInt("life", 1);
  }
  EXPECT_GE(log.lines.size(), 1u);
  EXPECT_EQ(RawDb(path).query("PRAGMA user_version"), "2");
  EXPECT_EQ(RawDb(path).query("SELECT count(*) FROM sqlite_schema WHERE name = 'kv'"), "0");
}

// ---- crash safety ----------------------------------------------------------------

int crashRuns() {
  // A reliability job sets a larger count (e.g. 1000).
  if (const char* env = std::getenv("HORROR_KV_CRASH_RUNS")) return std::max(1, std::atoi(env));
  // Used only when the variable is unset. A value that is not a number, or is below 1, gives a
  // single run instead.
  return 20;
}

// The state the writer below has after iteration `n`, as the key of key `m`.
std::int32_t expectedSlot(std::int32_t n, std::int32_t m) {
  // Finds the largest i up to n with i % 50 == m. For n = 123 and m = 40 the distance back is 33,
  // giving 90. For n = 3 and m = 40, n - m is -37, whose remainder is negative in C++; adding 50
  // makes the distance 13, and the result -10 means the key was never written, so 0.
  std::int32_t i = n - ((n - m) % 50 + 50) % 50;
  return i > 0 ? i : 0;
}

// Writes numbered iterations until it is killed, sending each committed number through `report`.
// It leaves by _exit on trouble, which skips destructors and so keeps the store from flushing on
// the way out.
[[noreturn]] void crashWriter(const fs::path& path, int report) {
  try {
    SqliteKeyValueStore store(
        path, [](std::string_view) {}, 2ms);
    const auto start = std::chrono::steady_clock::now();
    std::int32_t reported = 0;
    for (std::int32_t i = 1;; ++i) {
      // All three changes belong to iteration i, and tick is the only place that flushes them, so
      // a flush can never hold half an iteration.
      store.setInt("counter", i);
      store.setInt("k" + std::to_string(i % 50), i);
      store.setString("text", std::to_string(i));
      store.tick(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      if (store.saved() && i > reported) {
        // Everything up to i is committed: tell the parent.
        if (write(report, &i, sizeof i) != sizeof i) _exit(3);
        // The number is sent after the commit, never before. A kill in between leaves the file
        // ahead of the last report, which the test allows; the reverse would be a lost flush.
        reported = i;
      }
    }
  } catch (...) {
    _exit(2);
  }
}

// Kills a busy writer at a random moment, reopens its file and compares it with the last number
// reported. The file may be newer than the report but not older, and all its keys must belong to
// the same iteration.
TEST(SqliteKeyValueStore, KilledWriterLeavesEveryReportedFlush) {
  const int runs = crashRuns();
  // Shown in the trace, so that a failing run's series of kill delays can be drawn again.
  const auto seed = std::random_device{}();
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> killAfterMs(5, 150);
  for (int run = 0; run < runs; ++run) {
    SCOPED_TRACE("run " + std::to_string(run) + " of seed " + std::to_string(seed));
    TempDir dir;
    const auto path = dir.path() / "kv.db";
    const auto writer = test::killWriterAfter([&](int report) { crashWriter(path, report); },
                                              std::chrono::milliseconds(killAfterMs(random)));
    ASSERT_TRUE(writer.killed) << writer.why;
    const std::int32_t reported = writer.reported;

    // An early kill may come before the file exists. The store below then creates an empty one,
    // and the counter reads 0.
    if (fs::exists(path)) {
      ASSERT_EQ(RawDb(path).query("PRAGMA integrity_check"), "ok");
    }
    SqliteKeyValueStore store(path);
    const std::int32_t counter = store.getInt("counter");
    ASSERT_GE(counter, reported) << "a reported flush was lost";
    // One transaction per flush: the file holds exactly the state after iteration `counter`.
    EXPECT_EQ(store.getString("text"), counter > 0 ? std::to_string(counter) : "");
    // Each key was last written in a different iteration, so a partly applied transaction shows up
    // as a key that is too old or too new for the counter.
    for (std::int32_t m = 0; m < 50; ++m) {
      ASSERT_EQ(store.getInt("k" + std::to_string(m)), expectedSlot(counter, m)) << "key k" << m;
    }
  }
}

}  // namespace
}  // namespace horror
