// The network database made to survive a lost connection, around any backend.
//
// Writes: every write is first kept in the local store (key kQueueKey, in order) and
// then sent one at a time, the next only when the database has taken the one before;
// a write that gets no answer stays at the head and is sent again later (after 2 s,
// doubling up to 30 s, or at once when any request is answered again), so the
// writes reach the database in order and each once, across reloads and restarts.
// A write the database refuses (an HTTP error) is dropped with a log line, for it
// would be refused again and hold back everything behind it; one refused for now
// (DbWrite::retryAfter: too many writes, as a server that takes a team's report at
// most every 2 s answers a queue's burst) stays at the head and goes again after the wait. Its continuation runs
// once the write is taken or refused, on the main thread (from pump); a write still
// queued when the game closes completes in a later session without one.
//
// Each write that had to wait is logged when it is kept and when it is taken ("write #N",
// its path, never its value).
//
// Reads: of an answered read, the part that `keep` returns is kept in the store (key
// kReadPrefix + the path joined by "/", which keys cannot contain); a read of that path
// that gets no answer is answered from that copy, so a course downloaded once opens
// again without a network. Only reads get no answer: a refusal is passed on as it is.
// A kept read that opens a course drops the copies of the course kept before (their
// keys are listed under kReadListKey); a reset drops them all with every other key.
// Without a `keep` nothing is kept, and what an earlier session kept is dropped.
//
// Threads: read/write/pump on the main thread (the store is the main thread's); the
// inner backend's continuations hand their results over under a mutex.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/services/Database.h"
#include "platform/services/KeyValueStore.h"
#include "platform/services/Log.h"
#include "platform/services/NetworkState.h"

namespace horror {

class OfflineDatabase : public DatabaseBackend, public NetworkState {
 public:
  static constexpr const char* kQueueKey = "netQueue";
  static constexpr const char* kLastIdKey = "netQueueId";  // the number of the last write queued
  static constexpr const char* kReadPrefix = "netRead/";
  static constexpr const char* kReadListKey = "netReadKeys";      // every copy kept
  static constexpr const char* kReadCourseKey = "netReadCourse";  // the course they belong to
  static constexpr double kFirstRetry = 2, kLastRetry = 30;  // seconds

  // What an answered read leaves in the store.
  struct Kept {
    enum class Scope {
      Database,     // the same for every course (kept until a reset)
      Course,       // belongs to the course opened last
      OpensCourse,  // opens the course `course`: another course's copies go first
    };
    json value;  // the part of the answer that is kept
    Scope scope = Scope::Course;
    std::string course;
  };
  using KeepRead = std::function<std::optional<Kept>(const std::vector<std::string>& path, const json& value)>;
  OfflineDatabase(std::shared_ptr<DatabaseBackend> inner, KeepRead keep);

  // Told of every read kept, on the main thread (the web page has the course's pictures
  // kept for play without a network).
  std::function<void(const std::vector<std::string>& path, const json& value)> onKept;

  // The store the queue and the kept reads live in (the Host's, again after a restart);
  // the queue is read back from it. Without one, requests pass straight through.
  void attach(std::weak_ptr<KeyValueStore> store, std::shared_ptr<Log> log);
  // Once per frame on the main thread: hands over answers, sends the head when due.
  void pump(double now);

  void read(const std::vector<std::string>& path, std::function<void(const DbRead&)> done) override;
  void write(const std::vector<std::string>& path, json value, std::function<void(const DbWrite&)> done) override;
  // Queued like write(); the secret waits with it in the store, where its owner keeps it anyway.
  void writeAs(const std::vector<std::string>& path, json value, const std::string& secret,
               std::function<void(const DbWrite&)> done) override;
  std::string pushKey() override { return inner_->pushKey(); }
  void drain() override { inner_->drain(); }
  void holdUntilDrain(bool on) override { inner_->holdUntilDrain(on); }

  bool online() const override { return shared_->online.load(std::memory_order_acquire); }
  std::size_t queuedWrites() const override { return queue_.size(); }  // main thread
  void storeWiped() override;                                           // main thread

 private:
  struct Queued {
    std::vector<std::string> path;
    json value;
    std::string secret;                        // the writer's (writeAs), or none
    std::function<void(const DbWrite&)> done;  // none for a write of an earlier session
    std::int32_t id = 0;  // numbered in order, for the log ("write #N")
    bool waited = false;  // it found no network once: its sending is logged
  };
  struct Shared {
    std::mutex mutex;
    bool headAnswered = false;
    DbWrite headResult;
    std::vector<std::pair<std::vector<std::string>, Kept>> toKeep;
    bool anyAnswer = false;  // some request was answered since the last pump
    std::atomic<bool> online{true};
    // From a continuation, on a worker thread.
    void noteAnswer(bool answered);
  };
  static std::string readKey(const std::vector<std::string>& path);
  void save();
  void keep(KeyValueStore& s, const std::vector<std::string>& path, const Kept& kept);
  void dropKept(KeyValueStore& s, bool databaseWideToo);
  void sendHead();
  void markWaiting(Queued& q);

  std::shared_ptr<DatabaseBackend> inner_;
  KeepRead keep_;
  std::weak_ptr<KeyValueStore> store_;
  std::shared_ptr<Log> log_;
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  std::deque<Queued> queue_;
  bool inFlight_ = false;
  std::int32_t lastId_ = 0;
  bool unreachableLogged_ = false;
  double checkedAt_ = -1e9;
  double now_ = 0;
  double retryAt_ = 0;
  double retryDelay_ = kFirstRetry;
};

}  // namespace horror
