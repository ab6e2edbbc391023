#include "platform/core/OfflineDatabase.h"

#include <gtest/gtest.h>

#include "platform/simulated/MemoryKeyValueStore.h"
#include "support/FakeDatabase.h"

namespace horror {
namespace {

using test::FakeDatabase;

// One game session on a store: the offline database around the fake network database,
// pumped as the engine does each frame (the fake answers on its worker, drained here).
struct Session {
  std::shared_ptr<FakeDatabase> net;
  std::shared_ptr<KeyValueStore> store;
  std::shared_ptr<OfflineDatabase> db;
  double now = 0;

  Session(std::shared_ptr<FakeDatabase> n, std::shared_ptr<KeyValueStore> s) : net(std::move(n)), store(std::move(s)) {
    db = std::make_shared<OfflineDatabase>(net, [](const std::vector<std::string>& p) {
      return p.empty() || p[0] != "admin_secret_code";
    });
    db->attach(store, std::make_shared<Log>());
  }
  // Frames of `dt` seconds for `seconds`: each pumps, then waits for the answers.
  void run(double seconds, double dt = 0.1) {
    for (double end = now + seconds; now < end; now += dt) {
      db->pump(now);
      net->drain();
    }
    db->pump(now);
  }
  DbRead readNow(std::vector<std::string> path) {
    auto out = std::make_shared<DbRead>();
    db->read(path, [out](const DbRead& r) { *out = r; });
    net->drain();
    return *out;
  }
};

std::vector<std::string> values(const WriteList& writes) {
  std::vector<std::string> out;
  for (const DbSet& w : writes) out.push_back(w.value);
  return out;
}

TEST(OfflineDatabaseTest, WritesWithoutANetworkArriveLaterInOrderOnceEach) {
  auto net = std::make_shared<FakeDatabase>();
  Session s(net, std::make_shared<MemoryKeyValueStore>());
  int answered = 0;
  s.db->write({"teams", "c", "t"}, "r1", [&](const DbWrite& w) { answered += w.ok; });
  s.run(1);
  ASSERT_EQ(values(net->arrived()), std::vector<std::string>{"r1"});
  EXPECT_EQ(answered, 1);

  net->unreachable(true);
  for (const char* v : {"r2", "r3", "r4"}) {
    s.db->write({"teams", "c", "t"}, v, [&](const DbWrite& w) { answered += w.ok; });
    s.run(3);
  }
  s.run(60);  // retried, with growing delays, and never answered
  EXPECT_FALSE(s.db->online());
  EXPECT_EQ(s.db->queuedWrites(), 3u);
  EXPECT_EQ(answered, 1);
  EXPECT_EQ(net->arrived().size(), 1u);

  net->unreachable(false);
  s.run(31);  // at most the longest retry delay
  EXPECT_TRUE(s.db->online());
  EXPECT_EQ(values(net->arrived()), (std::vector<std::string>{"r1", "r2", "r3", "r4"}));
  EXPECT_EQ(s.db->queuedWrites(), 0u);
  EXPECT_EQ(answered, 4);
  EXPECT_EQ(s.store->getString(OfflineDatabase::kQueueKey), "");
}

TEST(OfflineDatabaseTest, TheQueueOutlivesTheSessionAndADeletedStore) {
  auto net = std::make_shared<FakeDatabase>();
  auto store = std::make_shared<MemoryKeyValueStore>();
  net->unreachable(true);
  {
    Session s(net, store);
    s.db->write({"teams", "c", "t"}, json{{"stage", 1}}, {});
    s.db->write({"notices", "c"}, nullptr, {});
    s.run(1);
    // A new game deletes every key: the writes still wait, and are kept again.
    store->deleteAll();
    s.run(2);
  }
  // A reload: a new session on the same store, the network back.
  net->unreachable(false);
  Session again(net, store);
  EXPECT_EQ(again.db->queuedWrites(), 2u);
  again.run(1);
  ASSERT_EQ(net->arrived().size(), 2u);
  EXPECT_EQ(net->arrived()[0].path, (std::vector<std::string>{"teams", "c", "t"}));
  EXPECT_EQ(net->arrived()[0].value, R"({"stage":1})");
  EXPECT_EQ(net->arrived()[1].value, "null");
  EXPECT_EQ(again.db->queuedWrites(), 0u);
}

TEST(OfflineDatabaseTest, ARefusedWriteIsDroppedAndHoldsNothingBack) {
  auto net = std::make_shared<FakeDatabase>();
  Session s(net, std::make_shared<MemoryKeyValueStore>());
  net->failWritesBelow({"locked"});
  std::string refusal;
  s.db->write({"locked", "x"}, "no", [&](const DbWrite& w) { refusal = w.ok ? "ok" : w.error; });
  s.db->write({"open", "y"}, "yes", {});
  s.run(1);
  EXPECT_EQ(refusal, "permission denied");
  EXPECT_EQ(values(net->arrived()), std::vector<std::string>{"yes"});
  EXPECT_TRUE(s.db->online());  // a refusal is an answer
}

// A server that takes a team's report at most every 2 s refuses a queue's burst for
// now (429): the refused head waits and goes again, nothing is dropped or reordered.
TEST(OfflineDatabaseTest, AWriteRefusedForNowIsSentAgainLater) {
  auto net = std::make_shared<FakeDatabase>();
  Session s(net, std::make_shared<MemoryKeyValueStore>());
  std::vector<std::string> answers;
  net->refuseWritesForNow(2);
  for (const char* v : {"r1", "r2", "r3"})
    s.db->write({"teams", "c", "t"}, v, [&answers, v](const DbWrite& w) { answers.push_back(v + std::string(w.ok ? " ok" : " refused")); });
  s.run(1);
  EXPECT_TRUE(net->arrived().empty()) << "sent again before the wait";
  EXPECT_EQ(s.db->queuedWrites(), 3u);
  EXPECT_TRUE(s.db->online());  // a refusal for now is an answer
  s.run(6);
  EXPECT_EQ(values(net->arrived()), (std::vector<std::string>{"r1", "r2", "r3"}));
  EXPECT_EQ(answers, (std::vector<std::string>{"r1 ok", "r2 ok", "r3 ok"}));
  EXPECT_EQ(s.db->queuedWrites(), 0u);
}

TEST(OfflineDatabaseTest, AnAnsweredReadSendsTheWaitingHeadAtOnce) {
  auto net = std::make_shared<FakeDatabase>();
  Session s(net, std::make_shared<MemoryKeyValueStore>());
  net->unreachable(true);
  s.db->write({"teams", "c", "t"}, "r1", {});
  s.run(20);  // the delay is now well past 2 s
  net->unreachable(false);
  s.readNow({"notices", "c"});
  s.run(0.3);
  EXPECT_EQ(values(net->arrived()), std::vector<std::string>{"r1"});
}

TEST(OfflineDatabaseTest, ReadsWithoutANetworkAnswerTheKeptCopy) {
  auto net = std::make_shared<FakeDatabase>(json{{"pacakge", {{"k", {{"set", {{"Mission 1", "m1"}}}}}}},
                                                 {"admin_secret_code", {{"op", "k"}}}});
  auto store = std::make_shared<MemoryKeyValueStore>();
  {
    Session s(net, store);
    EXPECT_TRUE(s.readNow({"pacakge", "k", "set"}).ok);
    EXPECT_TRUE(s.readNow({"admin_secret_code", "op"}).ok);
    s.run(0.1);
  }
  net->unreachable(true);
  Session s(net, store);
  DbRead course = s.readNow({"pacakge", "k", "set"});
  ASSERT_TRUE(course.ok);
  EXPECT_EQ(course.snapshot.key(), "set");
  EXPECT_EQ(course.snapshot.child("Mission 1").value(), "m1");
  // The operators' code index is never kept: its keys are their codes.
  DbRead op = s.readNow({"admin_secret_code", "op"});
  EXPECT_FALSE(op.ok);
  EXPECT_TRUE(op.unreachable);
  // Never read before: no copy, the failure as it came.
  EXPECT_FALSE(s.readNow({"pacakge", "k", "other"}).ok);
  EXPECT_FALSE(s.db->online());
  // A refusal is passed on even with a copy kept: the database answered.
  net->unreachable(false);
  net->failBelow("pacakge/k");
  EXPECT_FALSE(s.readNow({"pacakge", "k", "set"}).ok);
}

}  // namespace
}  // namespace horror
