#include "platform/core/OfflineDatabase.h"

#include <gtest/gtest.h>

#include "course/OfflineCourse.h"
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

  Session(std::shared_ptr<FakeDatabase> n, std::shared_ptr<KeyValueStore> s,
          OfflineDatabase::KeepRead keep = &OfflineCourse::keep)
      : net(std::move(n)), store(std::move(s)) {
    db = std::make_shared<OfflineDatabase>(net, std::move(keep));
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

json twoCourses() {
  json mission = {{"title1", "t"}, {"spell01_answer2", "secret answer"}};
  return {{"owner", {{"name", "Kim"}, {"email", "kim@venue.test"}, {"isSkip", "true"}}},
          {"secret_code", {{"a", "pk"}, {"b", "pk2"}}},
          {"admin_secret_code", {{"op", "pk"}}},
          {"pacakge", {{"pk", {{"set", {{"Mission 1", mission}}}}}, {"pk2", {{"set", {{"Mission 1", mission}}}}}}}};
}

TEST(OfflineDatabaseTest, OnlyTheRecordsARunReadsAreKeptAndAnsweredWithoutANetwork) {
  auto net = std::make_shared<FakeDatabase>(twoCourses());
  auto store = std::make_shared<MemoryKeyValueStore>();
  struct Case {
    std::vector<std::string> path;
    const char* kept;  // what the store holds for it afterwards (empty: nothing)
  };
  const Case cases[] = {
      {{"owner"}, R"({"isSkip":"true"})"},  // the skip flag, not the operator's name or address
      {{"secret_code", "a"}, R"("pk")"},
      {{"pacakge", "pk", "set", "Mission 1"}, R"({"spell01_answer2":"secret answer","title1":"t"})"},
      {{"secret_code"}, ""},                 // the whole index: every course's codes
      {{"admin_secret_code", "op"}, ""},     // the operators' codes
      {{"pacakge"}, ""},                     // the duplicate check's read
      {{"pacakge", "pk", "set"}, ""},
      {{"secret_code", "nope"}, ""},         // not in the index: opens nothing
  };
  {
    Session s(net, store);
    for (const Case& c : cases) EXPECT_TRUE(s.readNow(c.path).ok);
    s.run(0.1);
  }
  for (const Case& c : cases) {
    std::string key = OfflineDatabase::kReadPrefix;
    for (std::size_t i = 0; i < c.path.size(); ++i) key += (i ? "/" : "") + c.path[i];
    EXPECT_EQ(store->getString(key), c.kept) << key;
  }
  net->unreachable(true);
  Session s(net, store);
  DbRead mission = s.readNow({"pacakge", "pk", "set", "Mission 1"});
  ASSERT_TRUE(mission.ok);
  EXPECT_EQ(mission.snapshot.key(), "Mission 1");
  EXPECT_EQ(mission.snapshot.child("title1").value(), "t");
  EXPECT_EQ(s.readNow({"owner"}).snapshot.child("isSkip").value(), "true");
  DbRead op = s.readNow({"admin_secret_code", "op"});
  EXPECT_FALSE(op.ok);
  EXPECT_TRUE(op.unreachable);
  EXPECT_FALSE(s.db->online());
  // A refusal is passed on even with a copy kept: the database answered.
  net->unreachable(false);
  net->failBelow("pacakge/pk");
  EXPECT_FALSE(s.readNow({"pacakge", "pk", "set", "Mission 1"}).ok);
}

TEST(OfflineDatabaseTest, AnotherCourseOrAResetDropsTheCopiesAndTheSettingKeepsNone) {
  auto net = std::make_shared<FakeDatabase>(twoCourses());
  auto store = std::make_shared<MemoryKeyValueStore>();
  auto download = [](Session& s, const char* code, const char* package) {
    s.readNow({"owner"});
    s.readNow({"secret_code", code});
    s.readNow({"pacakge", package, "set", "Mission 1"});
    s.run(0.1);
  };
  {
    Session s(net, store);
    download(s, "a", "pk");
    download(s, "b", "pk2");
  }
  EXPECT_EQ(store->getString("netRead/secret_code/a"), "");
  EXPECT_EQ(store->getString("netRead/pacakge/pk/set/Mission 1"), "");
  EXPECT_NE(store->getString("netRead/secret_code/b"), "");
  EXPECT_NE(store->getString("netRead/pacakge/pk2/set/Mission 1"), "");
  EXPECT_NE(store->getString("netRead/owner"), "");
  {
    net->unreachable(true);
    Session s(net, store);
    EXPECT_FALSE(s.readNow({"secret_code", "a"}).ok);
    EXPECT_TRUE(s.readNow({"secret_code", "b"}).ok);
    net->unreachable(false);
  }
  // Turned off (no policy): what an earlier session kept goes, and nothing new is kept.
  {
    Session s(net, store, nullptr);
    download(s, "a", "pk");
  }
  for (const char* key : {"netRead/owner", "netRead/secret_code/a", "netRead/secret_code/b",
                          "netRead/pacakge/pk2/set/Mission 1", "netRead/pacakge/pk/set/Mission 1"})
    EXPECT_EQ(store->getString(key), "") << key;
}

TEST(OfflineDatabaseTest, AResetKeepsTheWritesStillWaiting) {
  auto net = std::make_shared<FakeDatabase>(twoCourses());
  auto store = std::make_shared<MemoryKeyValueStore>();
  {
    Session s(net, store);
    s.readNow({"secret_code", "a"});
    s.run(0.1);
    net->unreachable(true);
    s.db->write({"teams", "c", "t"}, "r1", {});
    s.db->write({"teams", "c", "t"}, "r2", {});
    s.run(1);
    // The reset deletes every key and the app quits before another frame.
    store->deleteAll();
    s.db->storeWiped();
  }
  EXPECT_EQ(store->getString("netRead/secret_code/a"), "");
  net->unreachable(false);
  Session again(net, store);
  EXPECT_EQ(again.db->queuedWrites(), 2u);
  again.run(1);
  EXPECT_EQ(values(net->arrived()), (std::vector<std::string>{"r1", "r2"}));
  // Numbered on from before the reset.
  again.db->write({"teams", "c", "t"}, "r3", {});
  EXPECT_EQ(store->getInt(OfflineDatabase::kLastIdKey), 3);
}

}  // namespace
}  // namespace horror
