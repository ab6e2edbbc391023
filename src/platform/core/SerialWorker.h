// One worker thread that runs jobs in the order they were posted.
//
// The database backends run their requests and continuations here: requests stay in
// issue order (a write followed by a read of the same path sees the write), and no
// two continuations ever run at the same time. A job that throws is contained: the
// exception is written to stderr and the worker goes on with the next job.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace horror {

class SerialWorker {
 public:
  SerialWorker();
  // Runs every job still queued, then joins the thread.
  ~SerialWorker();
  SerialWorker(const SerialWorker&) = delete;
  SerialWorker& operator=(const SerialWorker&) = delete;

  void post(std::function<void()> job);
  // Blocks until every job posted so far (and every job those jobs post) has run.
  // Called from a job itself it returns at once, as it cannot wait for itself.
  void drain();
  // Held, jobs wait for the next drain() and run inside it: a caller that drains at a
  // fixed point (a frame's settle phase on the virtual clock) sees every result appear
  // there, never in between, however the threads are scheduled. Jobs still queued
  // when the worker goes run all the same.
  void hold(bool on);
  bool onWorkerThread() const;

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> jobs_;
  bool busy_ = false;
  bool stopping_ = false;
  bool held_ = false;
  bool releasing_ = false;  // a drain() lets held jobs run
  std::thread thread_;
};

}  // namespace horror
