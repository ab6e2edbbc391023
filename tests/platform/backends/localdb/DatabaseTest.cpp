/*
 * Tests the database layers from the bottom up: snapshot order and lookup, key rules, push keys,
 * then LocalDatabase itself. LocalDatabase answers requests through callbacks on a worker thread;
 * readNow and writeNow queue one request and call drain(), so most tests read like synchronous
 * code. Tests that need a file work in a directory of their own, while others start from a seed
 * with no file named. The last two tests do without that pattern in places, to check the hand-off
 * between threads and the mode that holds answers back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/services/Database.h"
#include "platform/services/PushKeyGenerator.h"
#include "platform/backends/localdb/LocalDatabase.h"

namespace horror {
namespace {

namespace fs = std::filesystem;

// Keeps the order in which children() yields them, so comparing the result checks the sorting too.
std::vector<std::string> keysOf(const DataSnapshot& s) {
  std::vector<std::string> out;
  for (const auto& c : s.children()) out.push_back(c.key());
  return out;
}

TEST(DataSnapshot, OrdersIntegerKeysFirstNumericallyThenBytes) {
  DataSnapshot s("n", json{{"b", 1}, {"10", 1}, {"-3", 1}, {"2", 1}, {"007", 1}, {"A", 1},
                           {"2147483648", 1}, {"+1", 1}});
  // -3, 2 and 10 count as integers and sort by value. "+1" and "007" are not written the way an
  // integer prints, and 2147483648 is one above the 32-bit maximum, so they sort as text with the
  // letters: '+' < '0' < '2' < 'A' < 'b' by byte.
  EXPECT_EQ(keysOf(s), (std::vector<std::string>{"-3", "2", "10", "+1", "007", "2147483648", "A", "b"}));
  EXPECT_EQ(s.childrenCount(), 8u);
  EXPECT_EQ(s.child("10").value(), 1);
  EXPECT_FALSE(s.child("missing").exists());
}

TEST(DataSnapshot, ArrayChildrenAreIndexKeysWithoutNulls) {
  DataSnapshot s("list", json::array({"a", nullptr, "c"}));
  // The null at index 1 yields no child, but "c" keeps its index 2 instead of moving up. Index 1
  // then looks just as absent as 9, which is past the end.
  EXPECT_EQ(keysOf(s), (std::vector<std::string>{"0", "2"}));
  EXPECT_EQ(s.childrenCount(), 2u);
  EXPECT_EQ(s.child("2").value(), "c");
  EXPECT_FALSE(s.child("1").exists());
  EXPECT_FALSE(s.child("9").exists());
}

TEST(DatabaseKey, Rules) {
  // The length limit is 768 bytes. Besides the forbidden punctuation and control characters, the
  // cases include broken UTF-8: a stray 0xFF, a lead byte without its continuation, an overlong
  // form of '/', and an encoded surrogate. A proper four-byte character passes.
  struct Case {
    std::string key;
    bool valid;
  } cases[] = {
      {"Mission 1", true},     {"주문 미션", true},        {std::string(768, 'a'), true},
      {"", false},             {std::string(769, 'a'), false}, {"a.b", false},
      {"a$", false},           {"#", false},               {"[x", false},
      {"x]", false},           {"a/b", false},             {"tab\there", false},
      {"del\x7f", false},      {"bad\xff", false},         {"\xc3", false},
      {"\xc0\xaf", false},     {"\xed\xa0\x80", false},    {"emoji \xf0\x9f\x98\x80", true},
  };
  for (const auto& c : cases) EXPECT_EQ(isValidDatabaseKey(c.key), c.valid) << c.key;
}

TEST(PushKey, FormAndOrder) {
  PushKeyGenerator gen;
  std::string alphabet = PushKeyGenerator::alphabet();
  ASSERT_EQ(alphabet.size(), 64u);
  // With the digits in ascending byte order, comparing two keys as strings gives the same result
  // as comparing them as numbers, which the order checks below rely on.
  EXPECT_TRUE(std::is_sorted(alphabet.begin(), alphabet.end()));

  auto a = gen.next(1'700'000'000'000);
  auto b = gen.next(1'700'000'000'000);  // same millisecond
  auto c = gen.next(1'700'000'000'001);
  for (const auto& k : {a, b, c}) {
    EXPECT_EQ(k.size(), 20u);
    EXPECT_EQ(k.find_first_not_of(alphabet), std::string::npos);
    EXPECT_TRUE(isValidDatabaseKey(k));
  }
  // The first 8 of the 20 characters hold the time, the other 12 the random part.
  EXPECT_EQ(a.substr(0, 8), b.substr(0, 8));
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  // Same millisecond: the random part is the last one plus one (in base 64).
  std::string expected = a;
  // Adds one from the last digit leftwards: a digit of 63 turns to 0 and carries, and the first
  // smaller digit is raised and ends the loop. Final digits 5, 63 become 6, 0.
  for (std::size_t i = 19;; --i) {
    auto d = alphabet.find(expected[i]);
    if (d < 63) {
      expected[i] = alphabet[d + 1];
      break;
    }
    expected[i] = alphabet[0];
  }
  EXPECT_EQ(b, expected);
  // The time part encodes the milliseconds in base 64, most significant first.
  std::uint64_t t = 0;
  // Each step moves the value up by 6 bits, so digits 1 and 2 would give 1 * 64 + 2 = 66. Eight
  // digits hold 48 bits, ample for the 41 this time needs.
  for (int i = 0; i < 8; ++i) t = t * 64 + alphabet.find(c[static_cast<std::size_t>(i)]);
  EXPECT_EQ(t, 1'700'000'000'001u);
  // Different milliseconds draw fresh random parts.
  EXPECT_NE(a.substr(8), c.substr(8));
}

class LocalDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep tests running side by side apart; the removal below clears
    // what an aborted run may have left under the same name.
    dir_ = fs::temp_directory_path() /
           ("horror_localdb_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The callback writes to a local by reference, so drain() has to come before the return: it
  // waits for the answer, and without it the callback could write to a variable that is gone.
  static DbRead readNow(LocalDatabase& db, const std::vector<std::string>& path) {
    DbRead out;
    db.read(path, [&](const DbRead& r) { out = r; });
    db.drain();
    return out;
  }
  static DbWrite writeNow(LocalDatabase& db, const std::vector<std::string>& path, json v) {
    DbWrite out;
    db.write(path, std::move(v), [&](const DbWrite& w) { out = w; });
    db.drain();
    return out;
  }

  fs::path dir_;
};

TEST_F(LocalDatabaseTest, WritesPersistAndReopen) {
  auto file = (dir_ / "db.json").string();
  {
    LocalDatabase db({.file = file});
    EXPECT_TRUE(writeNow(db, {"pacakge", "k", "set", "Mission 1", "title1"}, "넌센스 미션").ok);
    // Writes beside the earlier value; the read below expects both, so a write must touch only its
    // own path.
    EXPECT_TRUE(writeNow(db, {"pacakge", "k", "set", "Mission 1", "point1"}, "100").ok);
    // The null member and the empty object are not stored: the read below finds isSkip alone.
    EXPECT_TRUE(writeNow(db, {"owner"}, json{{"isSkip", "false"}, {"gone", nullptr}, {"empty", json::object()}}).ok);
    auto r = readNow(db, {"pacakge", "k", "set", "Mission 1"});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.snapshot.key(), "Mission 1");
    EXPECT_EQ(r.snapshot.value(), (json{{"title1", "넌센스 미션"}, {"point1", "100"}}));
    EXPECT_EQ(readNow(db, {"owner"}).snapshot.value(), (json{{"isSkip", "false"}}));
    auto missing = readNow(db, {"nothing", "here"});
    // Reading an absent path succeeds with a snapshot that does not exist; it is not an error.
    EXPECT_TRUE(missing.ok);
    EXPECT_FALSE(missing.snapshot.exists());
  }
  EXPECT_FALSE(fs::exists(file + ".tmp"));
  // The first database was destroyed at the end of its block, so what this one finds must come
  // from the file.
  LocalDatabase again({.file = file});
  EXPECT_EQ(readNow(again, {"pacakge", "k", "set", "Mission 1", "point1"}).snapshot.value(), "100");
  // Null deletes, and parents left empty vanish with it.
  EXPECT_TRUE(writeNow(again, {"pacakge", "k", "set", "Mission 1", "point1"}, nullptr).ok);
  EXPECT_TRUE(writeNow(again, {"pacakge", "k", "set", "Mission 1", "title1"}, nullptr).ok);
  EXPECT_FALSE(readNow(again, {"pacakge"}).snapshot.exists());
  // An empty path addresses the root. Only the untouched owner branch is left.
  EXPECT_EQ(readNow(again, {}).snapshot.value(), (json{{"owner", {{"isSkip", "false"}}}}));
}

TEST_F(LocalDatabaseTest, InvalidKeysAreRefusedAndNothingIsStored) {
  auto file = (dir_ / "db.json").string();
  LocalDatabase db({.file = file});
  // Keys are checked in the path and inside the value. Depth counts both together, up to 32: a
  // path of 33 is refused, and so is a path of 32 whose value adds one more level.
  struct Case {
    std::vector<std::string> path;
    json value;
  } cases[] = {
      {{"secret_code", "a.b"}, "k"},
      {{"secret_code", ""}, "k"},
      {{"secret_code"}, json{{"ok", "x"}, {"bad#", "y"}}},
      {std::vector<std::string>(33, "d"), "deep"},
      {std::vector<std::string>(32, "d"), json{{"one", "more"}}},
  };
  for (const auto& c : cases) {
    auto w = writeNow(db, c.path, c.value);
    EXPECT_FALSE(w.ok);
    EXPECT_FALSE(w.error.empty());
  }
  // The third case also held a valid key, "ok". An empty root shows that a refused write stores no
  // part of its value.
  EXPECT_FALSE(readNow(db, {}).snapshot.exists());
  EXPECT_FALSE(readNow(db, {"a$"}).ok);
  EXPECT_TRUE(writeNow(db, std::vector<std::string>(32, "d"), "deepest allowed").ok);
}

TEST_F(LocalDatabaseTest, SeedOnlyWhenTheFileIsMissingAndACorruptFileIsKept) {
  auto file = (dir_ / "db.json").string();
  {
    // The file does not exist yet, so the seed applies. The write then creates it, and the second
    // database must read "false" from there and ignore its own seed.
    LocalDatabase db({.file = file, .seed = json{{"owner", {{"isSkip", "true"}}}}});
    EXPECT_EQ(readNow(db, {"owner", "isSkip"}).snapshot.value(), "true");
    EXPECT_TRUE(writeNow(db, {"owner", "isSkip"}, "false").ok);
  }
  {
    LocalDatabase db({.file = file, .seed = json{{"owner", {{"isSkip", "true"}}}}});
    EXPECT_EQ(readNow(db, {"owner", "isSkip"}).snapshot.value(), "false");
  }
  // The temporary stream closes at the end of this statement, so the bad content is on disk before
  // the database opens it.
  std::ofstream(file) << "{ not json";
  LocalDatabase broken({.file = file});
  EXPECT_FALSE(broken.openError().empty());
  auto r = readNow(broken, {"owner"});
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.error.empty());
  // Accepting a write here would save over the unreadable file, whose content must survive, as the
  // last check confirms.
  EXPECT_FALSE(writeNow(broken, {"owner"}, "x").ok);
  std::ifstream in(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "{ not json");
}

TEST_F(LocalDatabaseTest, UnsavableWriteFailsAndIsUndone) {
  auto file = (dir_ / "sub" / "db.json").string();
  fs::create_directories(dir_ / "sub");
  LocalDatabase db({.file = file});
  EXPECT_TRUE(writeNow(db, {"a"}, "1").ok);
  fs::remove_all(dir_ / "sub");  // the folder is gone: the next save cannot succeed
  auto w = writeNow(db, {"a"}, "2");
  EXPECT_FALSE(w.ok);
  EXPECT_NE(w.error.find("not saved"), std::string::npos);
  // The new value must not linger in memory once its save has failed, or readers would see data
  // that a restart loses.
  EXPECT_EQ(readNow(db, {"a"}).snapshot.value(), "1");
}

// The continuation runs on the worker thread; it fills plain fields and publishes
// them with a release store, the main thread polls with acquire (as the course
// download does). Run under ThreadSanitizer, this shows the hand-off is race-free.
TEST_F(LocalDatabaseTest, CompletionFlagHandsOffToThePollingThread) {
  auto db = std::make_shared<LocalDatabase>(LocalDatabase::Options{
      .seed = json{{"pacakge", {{"k", {{"set", {{"Mission 2", {{"title2", "주문 미션"}, {"point2", "300"}}}}}}}}}}});
  Database service(db);
  // Repeated so that the worker and the polling thread meet in varying order.
  for (int round = 0; round < 20; ++round) {
    struct Copy {
      std::string title;
      int point = 0;
      std::thread::id thread;
    } copy;
    std::atomic<bool> done{false};
    service.root().child("pacakge").child("k").child("set").child("Mission 2").read([&](const DbRead& r) {
      copy.title = r.snapshot.child("title2").value().get<std::string>();
      copy.point = std::stoi(r.snapshot.child("point2").value().get<std::string>());
      copy.thread = std::this_thread::get_id();
      // Must stay the last statement of the callback: whatever is written before the release store
      // is visible to the thread that loads true with acquire, and anything after it would be a
      // race.
      done.store(true, std::memory_order_release);
    });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);  // a hang guard only
    while (!done.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(done.load(std::memory_order_acquire));
    EXPECT_EQ(copy.title, "주문 미션");
    EXPECT_EQ(copy.point, 300);
    // Shows that the callback ran on another thread, without which the hand-off would prove
    // nothing.
    EXPECT_NE(copy.thread, std::this_thread::get_id());
  }
}

TEST_F(LocalDatabaseTest, HeldRequestsAnswerOnlyInsideDrain) {
  // The virtual clock's settle point: however quick the worker, an answer appears in
  // drain() and not before; a request made by an answer is answered in the same drain.
  LocalDatabase db(LocalDatabase::Options{.seed = json{{"a", 1}, {"b", 2}}});
  db.holdUntilDrain(true);
  std::atomic<int> answered{0};
  db.read({"a"}, [&](const DbRead&) {
    answered.fetch_add(1);
    // Issued from inside a callback while drain() is under way, so drain() cannot stop after the
    // requests that were queued when it was called.
    db.read({"b"}, [&](const DbRead&) { answered.fetch_add(1); });
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // ample time for an unheld worker
  EXPECT_EQ(answered.load(), 0);
  db.drain();
  // One for the outer read and one for the nested one.
  EXPECT_EQ(answered.load(), 2);
  // Let go, requests run at once again; held ones still queued run before the worker goes.
  db.holdUntilDrain(false);
  EXPECT_EQ(readNow(db, {"b"}).snapshot.value(), json(2));
  {
    LocalDatabase last(LocalDatabase::Options{.seed = json{{"a", 1}}});
    // No drain() follows, so the held read can be answered only as the block ends and the
    // destructor runs, which raises the count from 2 to 3.
    last.holdUntilDrain(true);
    last.read({"a"}, [&](const DbRead&) { answered.fetch_add(1); });
  }
  EXPECT_EQ(answered.load(), 3);
}

}  // namespace
}  // namespace horror
