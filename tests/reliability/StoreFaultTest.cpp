// The local store under the faults of a phone: the app killed at any moment while
// an engine writes the run state every frame, and the file system refusing writes
// (full, or a file size limit) while the game goes on.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "support/TestEngine.h"
#include "support/KilledWriter.h"
#include "Figures.h"
#include "platform/core/Registry.h"
#include "platform/backends/sqlite/SqliteKeyValueStore.h"

namespace horror {

// Writes a run state every frame, each value derived from the frame number, so a
// reader can tell whether the file holds one frame's state or a mix.
class RunStateWriter : public Component {
 public:
  void onUpdate() override {
    ++frame;
    KeyValueStore& s = engine().store();
    s.setInt("frame", frame);
    s.setInt("score", frame * 10);
    s.setInt("life", frame % 4);
    s.setInt("currentStage", frame % 5);
    s.setString("savedScene", "scene " + std::to_string(frame));
  }
  std::int32_t frame = 0;
};

HORROR_COMPONENT(RunStateWriter) {}

namespace {

namespace fs = std::filesystem;

const char* kWriterScene = R"({"objects": [{"name": "Run", "components": [{"type": "RunStateWriter"}]}]})";

struct TempDir {
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "horror-rel-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

std::unique_ptr<Engine> writerEngine(std::shared_ptr<KeyValueStore> store) {
  EngineConfig c;
  c.log = std::make_shared<Log>();
  c.log->setStderr(false);
  c.store = std::move(store);
  auto e = std::make_unique<Engine>(std::move(c));
  test::loadText(*e, kWriterScene);
  return e;
}

std::string integrity(const fs::path& path) {
  sqlite3* db = nullptr;
  std::string out = "cannot open";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

// The child: an engine stepping frames as fast as it can; after every frame whose
// writes are all committed it tells the parent the frame number.
[[noreturn]] void runWriter(const fs::path& path, int report) {
  try {
    auto store = std::make_shared<SqliteKeyValueStore>(
        path, [](std::string_view) {}, std::chrono::milliseconds(1));
    auto engine = writerEngine(store);
    auto* writer = engine->find("Run")->getComponent<RunStateWriter>();
    std::int32_t reported = 0;
    for (;;) {
      engine->step();
      if (store->saved() && writer->frame > reported) {
        reported = writer->frame;
        if (write(report, &reported, sizeof reported) != sizeof reported) _exit(3);
      }
    }
  } catch (...) {
    _exit(2);
  }
}

TEST(StoreFaults, EngineKilledAtRandomFramesKeepsEveryCommittedFrame) {
  const int kills = test::envCount("HORROR_RELIABILITY_KILLS", 25);
  const auto seed = std::random_device{}();
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> killAfterUs(2'000, 120'000);
  int survived = 0, empty = 0;
  for (int run = 0; run < kills; ++run) {
    SCOPED_TRACE("kill " + std::to_string(run) + " of seed " + std::to_string(seed));
    TempDir dir;
    const fs::path path = dir.path / "kv.db";
    const auto writer = test::killWriterAfter([&](int report) { runWriter(path, report); },
                                              std::chrono::microseconds(killAfterUs(random)));
    ASSERT_TRUE(writer.killed) << writer.why;
    const std::int32_t reported = writer.reported;

    if (fs::exists(path)) {
      ASSERT_EQ(integrity(path), "ok");
    }
    SqliteKeyValueStore store(path);
    const std::int32_t f = store.getInt("frame");
    ASSERT_GE(f, reported) << "a committed frame was lost";
    ASSERT_EQ(store.getInt("score"), f * 10);
    ASSERT_EQ(store.getInt("life"), f % 4);
    ASSERT_EQ(store.getInt("currentStage"), f % 5);
    ASSERT_EQ(store.getString("savedScene"), f > 0 ? "scene " + std::to_string(f) : "");
    empty += f == 0;
    ++survived;
  }
  test::recordFigure("store", "SIGKILL of an engine writing run state every frame (kills survived)",
                     std::to_string(survived) + " / " + std::to_string(kills) + " (" + std::to_string(empty) +
                         " before the first commit)",
                     "all; integrity ok, no committed frame lost");
}

// Child side of the full-disk test; the exit code names the first broken promise.
[[noreturn]] void fullDiskRun(const fs::path& path) {
  signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG instead of killing
  int failures = 0, recoveries = 0;
  auto store = std::make_shared<SqliteKeyValueStore>(
      path,
      [&](std::string_view line) {
        if (line.find("cannot save") != std::string_view::npos) ++failures;
        if (line.ends_with("again")) ++recoveries;
      },
      std::chrono::milliseconds(0));
  auto engine = writerEngine(store);
  for (int i = 0; i < 10; ++i) engine->step();
  if (!store->saved()) _exit(10);
  std::uintmax_t size = 0;
  for (const char* suffix : {"", "-wal"}) {
    std::error_code ec;
    auto s = fs::file_size(path.string() + suffix, ec);
    if (!ec) size = std::max(size, s);
  }
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  rlimit full = limit;
  full.rlim_cur = size;  // no file may grow: the disk is full
  if (setrlimit(RLIMIT_FSIZE, &full) != 0) _exit(11);
  engine->store().setString("big", std::string(1 << 20, 'x'));
  for (int i = 0; i < 120; ++i) engine->step();  // two seconds of frames on a full disk
  if (store->saved()) _exit(12);
  if (failures != 1) _exit(13);
  if (engine->store().getInt("frame") != 130 || engine->store().getString("big").size() != (1u << 20)) _exit(14);
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(15);  // space returns
  for (int i = 0; i < 5; ++i) engine->step();
  if (!store->saved()) _exit(16);
  if (recoveries != 1 || failures != 1) _exit(17);
  _exit(0);
}

TEST(StoreFaults, FullDiskKeepsTheGameRunningLogsOnceAndRecovers) {
  TempDir dir;
  const fs::path path = dir.path / "kv.db";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) fullDiskRun(path);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the game died on a full disk, status " << status;
  ASSERT_EQ(WEXITSTATUS(status), 0) << "see the exit codes in fullDiskRun";
  EXPECT_EQ(integrity(path), "ok");
  SqliteKeyValueStore store(path);
  EXPECT_EQ(store.getString("big").size(), 1u << 20) << "the write made on the full disk reached the file later";
  EXPECT_EQ(store.getInt("frame"), 135);
  test::recordFigure("store", "full disk for 120 frames, then space returns",
                     "survived; 1 failure line, 1 recovery line", "game runs, 1 line each, nothing lost");
}

}  // namespace
}  // namespace horror
