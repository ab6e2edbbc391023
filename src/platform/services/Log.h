// The debug log: one line per entry, no levels, no format beyond the line.
// Sinks: stderr (on by default), an optional file, and an in-memory capture for tests.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace horror {

class Log {
 public:
  Log();
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  // Thread-safe: continuations of network requests log from worker threads.
  void write(std::string_view line);

  void setStderr(bool on);
  // Appends every later line to the file at `path`; an empty path closes the file sink.
  bool setFile(const std::string& path);
  void setCapture(bool on);

  // The captured lines (only while capture is on); a copy, safe across threads.
  std::vector<std::string> captured() const;
  void clearCapture();

 private:
  mutable std::mutex mutex_;
  bool stderr_ = true;
  bool capture_ = false;
  std::FILE* file_ = nullptr;
  std::vector<std::string> lines_;
};

}  // namespace horror
