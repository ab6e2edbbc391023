// The request log of `horror serve`: one line per request, buffered in memory and
// written by a background thread every `flushEvery` (a request never waits for the
// disk), into a file rotated at `maxBytes` (the previous one kept as FILE.1). When
// the disk cannot keep up, lines beyond `maxBuffered` bytes are dropped and counted
// in a line of their own.
//
//   RequestLog log({.file = dir + "/requests.log"});
//   log.write("course server: GET /owner.json 200");
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace horror {

class RequestLog {
 public:
  struct Options {
    std::string file;
    std::size_t maxBytes = 16u << 20;
    std::chrono::milliseconds flushEvery{200};
    std::size_t maxBuffered = 4u << 20;
  };

  explicit RequestLog(Options options);
  ~RequestLog();  // writes what is buffered
  RequestLog(const RequestLog&) = delete;
  RequestLog& operator=(const RequestLog&) = delete;

  // Empty when the file is open; else why not (lines are then dropped).
  const std::string& error() const { return error_; }
  void write(std::string_view line);

 private:
  void run();
  void append(const std::string& text);

  Options options_;
  std::string error_;
  int fd_ = -1;
  std::size_t size_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::string buffer_;
  std::uint64_t dropped_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace horror
